// Server.txt: the scrambled line and its fields.
#include "fuzzinput.h"
#include "mainwindow/serverfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = fuzz::text(data, size);
    serverfile::parse(line);
    serverfile::Decrypt(line, serverfile::ServerFileKey);
    return 0;
}
