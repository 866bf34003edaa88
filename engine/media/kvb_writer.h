#pragma once
// Writing containers: a new file gets its header, and each record is
// entered, filled and left so that its length is patched in.
#include <cstdint>

#include "engine/media/kvb_file.h"

// Opens container over a created file (kFileCreate in its attribute word)
// and writes the file header for the given kind. 0 or 1.
int CreateKVBFile(KVBFile* container, YAMFileObject* file, uint32_t fileIdentifier);

// One complete record at the current position: its 8-byte tag and body.
// 0 on success, 1 when the record could not be written completely.
int WriteKVBRecord(KVBFile* container, const char* tag, const void* body, uint32_t length);
