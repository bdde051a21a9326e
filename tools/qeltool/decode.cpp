// qeltool decode: the three compressed forms of the played game's pictures.

#include "tools/qeltool/qeltool.h"

#include "data/lzw.h"
#include "data/rle.h"
#include "data/vzlzw.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The 12-bit LZW and run-length forms decode into memory first.
int decodeToMemory(const std::string& form, FILE* in, const std::string& inPath,
                   const std::string& out)
{
    long size = getFilesize(in);
    uint8_t* data = nullptr;
    // Both decoders return the byte count, or a negative number on failure, and hand over a buffer
    // that is freed here.
    int n = form == "lzw" ? decompress_vn_file(in, size, &data)
                          : rleDecompressFile(in, size, &data);
    if (n < 0)
        return refuse("%s: not valid %s data", inPath.c_str(),
                      form == "lzw" ? "LZW" : "RLE");
    // The result is kept so that the buffer is freed before either return.
    bool ok = writeWhole(out, data, size_t(n));
    std::free(data);
    return ok ? 0 : refuse("cannot write %s", out.c_str());
}

int decodeVz(FILE* in, const std::string& inPath, const std::string& out)
{
    // Checked before the output is opened, so that a wrong input leaves an existing output file as
    // it was.
    if (!VZDecode::is_valid_lzw_file(in))
        return refuse("%s: not a variable-width LZW file", inPath.c_str());
    FILE* o = std::fopen(out.c_str(), "wb");
    if (!o)
        return refuse("cannot write %s", out.c_str());
    int r = VZDecode::lzw_decompress(in, o);
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write.
    bool closed = std::fclose(o) == 0;
    if (r == 0 && closed)
        return 0;
    // Removes the partial output. If decoding and closing both failed, the message names the
    // corrupt data.
    std::remove(out.c_str());
    return r ? refuse("%s: corrupt variable-width LZW data", inPath.c_str())
             : refuse("cannot write %s", out.c_str());
}

} // namespace

// Opens and closes the input for both helpers, which must not close it themselves.
int cmdDecode(const std::string& form, const std::string& in, const std::string& out)
{
    if (form != "lzw" && form != "vzlzw" && form != "rle")
        return refuse("unknown form %s (lzw, vzlzw or rle)", form.c_str());
    FILE* f = std::fopen(in.c_str(), "rb");
    if (!f)
        return refuse("cannot read %s", in.c_str());
    int r = form == "vzlzw" ? decodeVz(f, in, out) : decodeToMemory(form, f, in, out);
    std::fclose(f);
    return r;
}
