// Replays every seed of one fuzz target through its entry point. A broken
// property, which stops the fuzzer, fails the seed's test here instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

struct PropertyBroken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowBroken(const std::string& what) { throw PropertyBroken(what); }

std::vector<fs::path> Seeds() {
    std::vector<fs::path> seeds;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(TULVEX_FUZZ_SEEDS, ec))
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

class FuzzSeeds : public ::testing::TestWithParam<fs::path> {
protected:
    void SetUp() override { fuzz::TrapHandler() = &ThrowBroken; }
    void TearDown() override { fuzz::TrapHandler() = nullptr; }
};

TEST_P(FuzzSeeds, HoldsEveryProperty) {
    const std::string bytes = ReadBytes(GetParam());
    try {
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    } catch (const PropertyBroken& broken) {
        ADD_FAILURE() << "property broken: " << broken.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzSeeds, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string name = info.param.filename().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A folder moved or renamed would otherwise leave nothing to replay, silently.
TEST(FuzzSeedFolder, HoldsSeeds) { EXPECT_FALSE(Seeds().empty()) << TULVEX_FUZZ_SEEDS; }

// The hook is what turns a trap into a failed seed instead of an ended program.
TEST(FuzzSeedFolder, ABrokenPropertyReachesTheTest) {
    fuzz::TrapHandler() = &ThrowBroken;
    EXPECT_THROW(fuzz::Trap("probe"), PropertyBroken);
    fuzz::TrapHandler() = nullptr;
}

}  // namespace
}  // namespace tulvex::test
