// The update manifest as the updater reads it: any bytes give a manifest or
// a refusal, and an accepted manifest names only files inside the folder.
#include "fuzz/FuzzCheck.h"
#include "update/UpdateManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    UpdateManifest manifest;
    const ManifestReadResult result = parseUpdateManifest(xml, manifest);
    if (result.status != ManifestStatus::Ok)
        return 0;
    qint64 total = 0;
    for (const UpdateFileEntry& file : manifest.files) {
        FUZZ_CHECK(isSafeRelativePath(file.path));
        FUZZ_CHECK(file.size >= 0);
        FUZZ_CHECK(file.md5.size() == 32);
        total += file.size;
        FUZZ_CHECK(total >= 0);
    }
    FUZZ_CHECK(total == manifest.totalSize);
    return 0;
}
