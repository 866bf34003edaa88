/*
 * Tests EStreamBuffer, a byte queue held in chunks. Write appends to the queue; Read and Skip take
 * bytes from the front; Peek shows the front without taking it; GetWriteBuffer and Commit let a
 * caller fill space in place. The tests check that Peek joins bytes spread over two chunks into
 * one piece, and that order survives large writes mixed with partial reads. Take reads up to count
 * bytes and trims the result to what Read returned. Pattern makes an alphabet run that can
 * continue from an offset.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/stream_buffer.h"

namespace {

std::string Take(EStreamBuffer& buffer, uint32_t count) {
  std::string bytes(count, '\0');
  bytes.resize(buffer.Read(bytes.data(), count));
  return bytes;
}

std::string Pattern(size_t count, size_t start = 0) {
  std::string bytes(count, '\0');
  // The start offset lets a later pattern continue where an earlier one stopped, so the pieces
  // joined together equal one long pattern.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + (start + i) % 26);
  return bytes;
}

TEST(StreamBuffer, PeekJoinsChunksIntoOnePiece) {
  EStreamBuffer buffer;
  // Fill a chunk to its end so that the second write needs a new chunk.
  std::string first = Pattern(4095);
  buffer.Write(first.data(), 4095);
  buffer.Write("XYZ", 3);
  buffer.Write("123", 3);
  ASSERT_EQ(buffer.GetLength(), 4101u);
  // This leaves 2 bytes in the first chunk and 6 in the second, so a 6-byte peek must span both.
  EXPECT_EQ(Take(buffer, 4093), first.substr(0, 4093));

  uint32_t length = 0;
  const uint8_t* piece = buffer.Peek(6, &length);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), 6), first.substr(4093) + "XYZ1");
  // The 8 bytes are the 2 left from the first write plus 3 and 3.
  EXPECT_EQ(buffer.GetLength(), 8u);  // peeking takes nothing
  EXPECT_EQ(Take(buffer, 100), first.substr(4093) + "XYZ123");
  EXPECT_EQ(buffer.GetLength(), 0u);
  // On an empty buffer Peek gives null and sets the length to 0.
  EXPECT_EQ(buffer.Peek(0, &length), nullptr);
  EXPECT_EQ(length, 0u);
}

TEST(StreamBuffer, SmallWritesShareAChunk) {
  EStreamBuffer buffer;
  buffer.Write("abc", 3);
  buffer.Write("def", 3);
  uint32_t length = 0;
  const uint8_t* piece = buffer.Peek(6, &length);
  ASSERT_EQ(length, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), 6), "abcdef");
  piece = buffer.Peek(0, &length);
  // A request of 0 reports the whole length held, here 6.
  EXPECT_EQ(length, 6u);
  buffer.Skip(2);
  piece = buffer.Peek(100, &length);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), length), "cdef");
}

TEST(StreamBuffer, LargeWritesKeepTheirOrder) {
  EStreamBuffer buffer;
  std::string all;
  for (uint32_t size : {3000u, 5000u, 1u, 9000u, 4096u}) {
    std::string bytes = Pattern(size, all.size());
    // Write returns the number of bytes it accepted.
    EXPECT_EQ(buffer.Write(bytes.data(), size), size);
    all += bytes;
    // Taking some in between makes the last chunk move its content forward.
    std::string taken = Take(buffer, 700);
    EXPECT_EQ(taken, all.substr(0, 700));
    all.erase(0, taken.size());
  }
  EXPECT_EQ(buffer.GetLength(), all.size());
  // Asking for 10 more than the buffer holds returns just what is there.
  EXPECT_EQ(Take(buffer, static_cast<uint32_t>(all.size()) + 10), all);
}

TEST(StreamBuffer, WriteBufferAndCommit) {
  EStreamBuffer buffer;
  buffer.Write("0123", 4);
  buffer.Skip(3);  // the chunk now starts at offset 3
  uint8_t* target = buffer.GetWriteBuffer(4092);
  ASSERT_NE(target, nullptr);
  std::string fill = Pattern(4092);
  fill.copy(reinterpret_cast<char*>(target), 4092);
  buffer.Commit(4092);
  // The 1 byte left over after the skip plus the 4092 committed bytes gives 4093.
  EXPECT_EQ(buffer.GetLength(), 4093u);
  EXPECT_EQ(Take(buffer, 5000), "3" + fill);

  buffer.GetWriteBuffer(10);
  buffer.Commit(5000);  // never more than the block holds
  // Take emptied the buffer above, so the 4096 here is the full size of the block GetWriteBuffer
  // offered, though only 10 were asked for.
  EXPECT_EQ(buffer.GetLength(), 4096u);
  buffer.Clear();
  EXPECT_EQ(buffer.GetLength(), 0u);
  EXPECT_EQ(Take(buffer, 1), "");
}

}  // namespace
