// Arbitrary configuration bodies: decoding stays inside the body and the record, and
// what it accepts keeps to the limits.
#include <cstdlib>
#include <memory>
#include <vector>

#include "vask/vask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto config = std::make_unique<VaskConfig>();
    // An exact heap copy makes any read past the body visible to the sanitizer.
    const std::vector<uint8_t> body(data, data + size);
    if (vask_DecodeCnf(config.get(), body.data(), static_cast<uint32_t>(body.size())) == 0) {
        if (config->nsta < 0 || config->nsta > VASK_MAXSTA)
            std::abort();
        for (int i = 0; i < config->nsta; ++i)
            if (config->sta[i].nchn < 0 || config->sta[i].nchn > VASK_MAXCHN || config->sta[i].name[8] != '\0')
                std::abort();
    } else if (vask_errno != VASK_EFORMAT && vask_errno != VASK_ELIMIT && vask_errno != VASK_EDATA) {
        std::abort();
    }
    return 0;
}
