/*
 * Checks the any-value extension for TextTweenInfo in two ways. A current record must round-trip
 * through putAny and getAny, and an older record with no version must convert its int32 value into
 * the float diff according to param. The fixture registers a fresh extension before each test and
 * removes it after.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>

#include "save/CSerializer.h"
#include "save/ISerializerExtension.h"
#include "save/TextTweenInfo.h"

namespace selvane::test {
namespace {

class TextTweenInfoTest : public ::testing::Test {
protected:
    void SetUp() override { registerSerializerExtension(m_extension); }
    void TearDown() override { unregisterSerializerExtension(m_extension); }

private:
    std::shared_ptr<TextTweenInfoSerializer> m_extension = std::make_shared<TextTweenInfoSerializer>();
};

TEST_F(TextTweenInfoTest, RecordRoundTripsThroughAnAnyValue) {
    TextTweenInfo info;
    info.param = 3;
    info.entire = true;
    info.ease = 17;
    info.diff = 1.25f;
    info.time = 300;
    info.delay = 40;
    info.randomDelay = true;
    info.out = true;
    CSerializer out;
    out.putAny(7, std::any(info));
    CSerializer in(out.finish());
    std::any read = TextTweenInfo{};
    ASSERT_FALSE(in.getAny(7, read));
    // Compares whole records, so every field set above must survive, not only diff.
    EXPECT_EQ(std::any_cast<TextTweenInfo>(read), info);
}

// Records without a version kept the value as an int32 in the units of the
// older engines.
TEST_F(TextTweenInfoTest, UnversionedRecordsConvertTheirIntegerValueByKind) {
    const struct {
        std::int32_t param;
        std::int32_t raw;
        float diff;
    } cases[] = {
        {2, 51, 0.2f},                    // alpha: ÷ 255
        {3, (3 << 16) | 0x8000, 3.5f},    // x scale: 16.16, hundredths
        {4, (1 << 16) | 0x4000, 1.25f},   // y scale
        {0, -12, -12.0f},                 // left: as it is
    };
    // Example: param 3 with raw (3 << 16) | 0x8000 is 3 plus 0x8000 / 65536, giving 3.5; param 2
    // with 51 gives 51 / 255 = 0.2. EXPECT_FLOAT_EQ allows for rounding in these divisions.
    for (const auto& c : cases) {
        CSerializer out;
        // Writes only param under tag 5 and the raw int32 under tag 3, with no version field; it
        // is never read back, so deserialize is empty.
        struct Old final : ISerializable {
            std::int32_t param = 0, raw = 0;
            void serialize(CSerializer& s) const override {
                s.put(5, param);
                s.put(3, raw);
            }
            void deserialize(CSerializer&) override {}
        } old;
        old.param = c.param;
        old.raw = c.raw;
        out.putObject(1, old);
        CSerializer in(out.finish());
        std::any read = TextTweenInfo{};
        ASSERT_FALSE(in.getAny(1, read));
        EXPECT_FLOAT_EQ(std::any_cast<TextTweenInfo>(read).diff, c.diff) << c.param;
    }
}

}  // namespace
}  // namespace selvane::test
