// Record unpackers and the packet decompressor on arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wex/wex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > WEX_FRAME_BUFLEN)
        return 0;
    // An exact heap copy (aligned like a handle's frame buffer) makes any read past the
    // payload visible to the sanitizer.
    auto* payload = static_cast<uint8_t*>(malloc(size > 0 ? size : 1));
    memcpy(payload, data, size);

    WEX_GENERIC_TS ts{};
    WEX_GENERIC_TS* out = wexCreateGenericTS();
    if (wexUnpackGenericTS(payload, static_cast<uint32_t>(size), &ts) >= 0)
        wexDecompressGenericTS(&ts, out);
    wexDestroyGenericTS(out);

    if (size >= WEX_SOH_LEN) {
        WEX_SOH soh;
        wexUnpackSoh(payload, &soh);
    }
    if (size >= WEX_CNF_LEN) {
        WEX_CNF cnf;
        wexUnpackCnf(payload, &cnf);
    }
    if (size >= WEX_STREAM_REQ_LEN) {
        WEX_STREAM_REQUEST req;
        wexUnpackStreamReq(payload, &req);
        wexStreamNameMatch(&req.name, &req.name);
    }

    free(payload);

    std::string text(reinterpret_cast<const char*>(data), size);
    WEX_STREAM_NAME name;
    wexParseStreamName(text.c_str(), &name);
    utilListDestroy(wexExpandStreamNameSpecifier(text.c_str()));
    return 0;
}
