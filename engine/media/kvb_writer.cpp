/*
 * Helpers that start a new container over a created file and write one whole record in a single
 * call.
 */
#include "engine/media/kvb_writer.h"

int CreateKVBFile(KVBFile* container, YAMFileObject* file, uint32_t fileIdentifier) {
  if (file == nullptr || (file->GetAttributes() & kFileCreate) == 0) return 1;
  const KVBFileHeader header = MakeKVBFileHeader(fileIdentifier);
  return container->Open(file, &header);
}

int WriteKVBRecord(KVBFile* container, const char* tag, const void* body, uint32_t length) {
  if (container->DescendRecord(tag) != 0) return 1;
  const uint32_t written = length > 0 ? container->Write(body, length) : 0;
  // The record is left even after a short write, so its length is patched and the parent becomes
  // current again.
  container->AscendRecord();
  return written == length ? 0 : 1;
}
