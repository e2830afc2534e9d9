// Items of settings files: the number forms the reader takes and refuses, the
// shortest exact float form of the writer, and how items are split.

#include "config/SettingsItems.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vx {
namespace {

// The length comes from the terminating NUL, so this suits the literals of the case lists. The
// splitting tests build their views from sizeof instead.
std::string_view view(const char* s) { return std::string_view(s); }

// ---- Floats ---------------------------------------------------------------------------

struct FloatForm {
    const char* text;
    float value;
};

class FloatItemsAccepted : public ::testing::TestWithParam<FloatForm> {};

TEST_P(FloatItemsAccepted, ReadAsTheValueTheyWrite)
{
    // The whole text has to form the number. The optional is asserted before it is dereferenced,
    // so a refused text ends the case with its text in the message.
    const auto value = parseFloatItem(view(GetParam().text));
    ASSERT_TRUE(value.has_value()) << GetParam().text;
    // Bits are compared because -0.0f == 0.0f is true: a reader that lost the sign of "-0" or
    // "-1E-60" would pass an ordinary comparison. No tolerance is given either, so "0.1" must
    // yield the float nearest to it.
    EXPECT_EQ(std::bit_cast<uint32_t>(*value), std::bit_cast<uint32_t>(GetParam().value)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(SettingsItems, FloatItemsAccepted,
                         ::testing::Values(FloatForm{"60", 60.0f}, FloatForm{"-40", -40.0f}, FloatForm{"0", 0.0f},
                                           FloatForm{"0.5", 0.5f}, FloatForm{".5", 0.5f}, FloatForm{"-.25", -0.25f},
                                           FloatForm{"5.", 5.0f}, FloatForm{"1.5E-05", 1.5e-5f},
                                           FloatForm{"1.5e-5", 1.5e-5f}, FloatForm{"1.5E+05", 1.5e5f},
                                           FloatForm{"1E5", 1e5f}, FloatForm{".5e1", 5.0f}, FloatForm{"+2", 2.0f},
                                           FloatForm{"-0", -0.0f}, FloatForm{"0.1", 0.1f},
                                           FloatForm{"3.4028235E+38", std::numeric_limits<float>::max()},
                                           // Too small for a float: zero, not a failure.
                                           FloatForm{"1E-60", 0.0f}, FloatForm{"-1E-60", -0.0f}));

// Each text must give an empty optional. Overflow is treated unlike underflow: "1e39" lies above
// the largest float, about 3.4028235E+38, and is refused, while "1E-60" above is accepted as zero.
// "12abc" and "1 2" show that a valid beginning is not enough.
class FloatItemsRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(FloatItemsRefused, AreNotNumbers)
{
    EXPECT_FALSE(parseFloatItem(view(GetParam())).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(SettingsItems, FloatItemsRefused,
                         ::testing::Values("", "nan", "NaN", "inf", "-inf", "infinity", "0x1p3", "1,5", "1.5.2",
                                           "1E", "1E+", "E5", ".", "-", "+-1", "1e39", "-3.5E+38", "12abc",
                                           "1 2", "\"1\""));

// ---- Integers ----------------------------------------------------------------------------

struct IntForm {
    const char* text;
    int16_t value;
};

class IntegerItemsAccepted : public ::testing::TestWithParam<IntForm> {};

TEST_P(IntegerItemsAccepted, ReadAs16BitValues)
{
    // Decimal and exponent forms are rounded before they must fit 16 bits: "2.5" lies halfway
    // between 2 and 3 and goes to the even 2, "3.5" goes to 4, and "1E3" is 1000.
    const auto value = parseInt16Item(view(GetParam().text));
    ASSERT_TRUE(value.has_value()) << GetParam().text;
    EXPECT_EQ(*value, GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(SettingsItems, IntegerItemsAccepted,
                         ::testing::Values(IntForm{"0", 0}, IntForm{"191", 191}, IntForm{"-1", -1},
                                           IntForm{"3600", 3600}, IntForm{"32767", 32767}, IntForm{"-32768", -32768},
                                           IntForm{"+5", 5}, IntForm{"007", 7},
                                           // Decimal forms are numbers too: nearest, halves to even.
                                           IntForm{"3.0", 3}, IntForm{"2.5", 2}, IntForm{"3.5", 4},
                                           IntForm{"-2.5", -2}, IntForm{"1E3", 1000}, IntForm{"1E-9", 0}));

// Values out of range are refused and not wrapped or clamped: "65535" must not turn into -1.
// "32767.5" fails because its halfway case rounds to the even 32768, one above the largest
// int16_t; "1E5" is a well-formed number but 100000 does not fit.
class IntegerItemsRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(IntegerItemsRefused, AreReadFailures)
{
    EXPECT_FALSE(parseInt16Item(view(GetParam())).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(SettingsItems, IntegerItemsRefused,
                         ::testing::Values("", "32768", "-32769", "65535", "99999999999999999999999", "1E5",
                                           "32767.5", "abc", "nan", "inf", "12 3", "0x10", "1,0"));

// ---- Writing floats ----------------------------------------------------------------------

struct FloatText {
    float value;
    const char* text;
};

class FloatItemsWritten : public ::testing::TestWithParam<FloatText> {};

TEST_P(FloatItemsWritten, UseThePointAndNoPointWhenWhole)
{
    // The text is compared byte for byte, so the form is fixed too: a capital E, a signed exponent
    // of at least two digits, and no point after a whole value. NaN becomes "0" and minus infinity
    // the lowest finite float, since "nan" and "-inf" are among the refused texts.
    EXPECT_EQ(formatFloatItem(GetParam().value), QByteArray(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(SettingsItems, FloatItemsWritten,
                         ::testing::Values(FloatText{0.0f, "0"}, FloatText{1.0f, "1"}, FloatText{60.0f, "60"},
                                           FloatText{-40.0f, "-40"}, FloatText{1.5e-5f, "1.5E-05"},
                                           FloatText{0.1f, "0.1"}, FloatText{-12.5f, "-12.5"},
                                           FloatText{1e20f, "1E+20"}, FloatText{16777216.0f, "16777216"},
                                           // Never a text the reader refuses.
                                           FloatText{std::numeric_limits<float>::quiet_NaN(), "0"},
                                           FloatText{-std::numeric_limits<float>::infinity(), "-3.4028235E+38"}));

TEST(SettingsItems, EveryFiniteFloatSampledReadsBackBitForBit)
{
    // A stride through all 2^32 bit patterns, so every exponent and sign is visited.
    int checked = 0;
    // The counter is 64 bits wide because a 32-bit one would wrap before reaching 2^32 and the
    // loop would not end. The stride gives about 107,000 patterns; one exponent spans 2^23 =
    // 8,388,608 patterns, so each is hit about 209 times per sign.
    for (uint64_t bits = 1; bits < (uint64_t(1) << 32); bits += 40009) {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        // Infinities and NaNs are skipped because the writer replaces them by finite texts, which
        // cannot read back as the same bits.
        if (!std::isfinite(value))
            continue;
        const QByteArray text = formatFloatItem(value);
        const auto back = parseFloatItem(std::string_view(text.constData(), static_cast<size_t>(text.size())));
        ASSERT_TRUE(back.has_value()) << text.constData();
        // Comparing with the loop's own bits also catches a lost sign or a last-bit rounding
        // error, which a tolerance would hide.
        ASSERT_EQ(std::bit_cast<uint32_t>(*back), static_cast<uint32_t>(bits)) << text.constData();
        ++checked;
    }
    // Without this the test would also pass if the loop had skipped every pattern.
    EXPECT_GT(checked, 0);
}

// ---- Splitting items ------------------------------------------------------------------------

TEST(SettingsItems, CommasAndEitherLineEndSeparateItems)
{
    // Each separator occurs once: a comma, a lone LF, CR LF after a padded 3, a comma after a
    // quoted text, and a lone CR. CR LF must count as one break, or an empty item would follow the
    // 3 and the next read would go wrong.
    const char text[] = "1,2\n  3 \r\n\"a, b\",4\r5";
    // The 1 taken off sizeof is the literal's terminating NUL, which would otherwise belong to the
    // last item, "5".
    SettingsItemReader in(std::string_view(text, sizeof text - 1));
    int16_t a = 0, b = 0, c = 0, d = 0, e = 0;
    QString name;
    EXPECT_TRUE(in.readInt16(a));
    EXPECT_TRUE(in.readInt16(b));
    EXPECT_TRUE(in.readInt16(c));
    // The comma inside the quotes is part of the text. Were it a separator, the name would be cut
    // to "a" and the following reads would be out of step.
    EXPECT_TRUE(in.readText(name));
    EXPECT_TRUE(in.readInt16(d));
    EXPECT_TRUE(in.readInt16(e));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(name, QStringLiteral("a, b"));
    EXPECT_EQ(d, 4);
    EXPECT_EQ(e, 5);
    EXPECT_FALSE(in.readInt16(a)) << "past the end is a missing item";
    EXPECT_TRUE(in.failed());
}

TEST(SettingsItems, TextItemsKeepSpacesInsideQuotesAndDropTrailingOnesOutside)
{
    // The first item has spaces before and after its quotes, the second only behind bare text,
    // where its inner space must survive. The third is an empty quoted text, which counts as an
    // item read successfully, not as a missing one.
    const char text[] = "  \"Vorantix IV\"  \r\nVorantix IV   \r\n\"\"\r\n\"/tmp/My File.txt\"\r\n";
    SettingsItemReader in(std::string_view(text, sizeof text - 1));
    QString quoted, bare, empty, name;
    ASSERT_TRUE(in.readText(quoted));
    ASSERT_TRUE(in.readText(bare));
    ASSERT_TRUE(in.readText(empty));
    ASSERT_TRUE(in.readText(name));
    EXPECT_EQ(quoted, QStringLiteral("Vorantix IV"));
    EXPECT_EQ(bare, QStringLiteral("Vorantix IV"));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(name, QStringLiteral("/tmp/My File.txt"));
}

struct TextEscapeCase {
    // This becomes the end of the test's name, so it must be unique in the list and hold only
    // letters, digits or underscores.
    const char* name;
    QString text;
    QByteArray written;  // the item's line
};

class TextItemsWithLineBreaksOrQuotes : public ::testing::TestWithParam<TextEscapeCase> {};

// A quote, CR or LF in a text would end the item early or shift every later item to
// another line; they are written as a quote and a letter and read back exactly.
TEST_P(TextItemsWithLineBreaksOrQuotes, StayOnOneLineAndReadBackExactly)
{
    QByteArray out;
    SettingsItemWriter w(out);
    w.writeText(GetParam().text);
    // The number after the text is a marker: if a break or quote in the text ended the item early,
    // the reader would not find 7 as the next item.
    w.writeInt16(7);
    EXPECT_EQ(out, GetParam().written + "\r\n7\r\n");
    SettingsItemReader in(std::string_view(out.constData(), size_t(out.size())));
    QString text;
    int16_t next = 0;
    ASSERT_TRUE(in.readText(text));
    ASSERT_TRUE(in.readInt16(next));
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(next, 7);
}

// Inside the quotes a quote is doubled, CR becomes a quote and r, and LF a quote and n, so CR LF
// between "one" and "two" is written as "r"n. In LettersAfterAQuote the r and n follow real
// quotes; the doubled quote has to be consumed first, or they would be read as line breaks.
INSTANTIATE_TEST_SUITE_P(
    SettingsItems, TextItemsWithLineBreaksOrQuotes,
    ::testing::Values(TextEscapeCase{"Plain", QStringLiteral("/tmp/My File.txt"), "\"/tmp/My File.txt\""},
                      TextEscapeCase{"Quote", QStringLiteral("a \"b\".txt"), "\"a \"\"b\"\".txt\""},
                      TextEscapeCase{"OnlyAQuote", QStringLiteral("\""), "\"\"\"\""},
                      TextEscapeCase{"CrLf", QStringLiteral("one\r\ntwo"), "\"one\"r\"ntwo\""},
                      TextEscapeCase{"LoneLineFeedAtTheEnd", QStringLiteral("x\n"), "\"x\"n\""},
                      TextEscapeCase{"LettersAfterAQuote", QStringLiteral("\"r\"n"), "\"\"\"r\"\"n\""},
                      TextEscapeCase{"Empty", QString(), "\"\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsItems, AQuoteFollowedByAnythingElseStillEndsATextItem)
{
    // As files have always been read: what follows the closing quote up to the line end
    // is not part of the item.
    const char text[] = "\"abc\"x\r\n\"\",5\r\n";
    // In the first line x is neither a quote, r nor n, so the quote before it closes the text. In
    // the second line the two quotes open and close an empty text, and the comma still separates
    // it from the 5.
    SettingsItemReader in(std::string_view(text, sizeof text - 1));
    QString first, empty;
    int16_t five = 0;
    ASSERT_TRUE(in.readText(first));
    ASSERT_TRUE(in.readText(empty));
    ASSERT_TRUE(in.readInt16(five));
    EXPECT_EQ(first, QStringLiteral("abc"));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(five, 5);
}

TEST(SettingsItems, AFailedNumberStopsTheReader)
{
    // The third item is a valid 3, so the last read can fail only because the reader remembers the
    // earlier failure, not because of its text.
    const char text[] = "1\r\nx\r\n3\r\n";
    SettingsItemReader in(std::string_view(text, sizeof text - 1));
    int16_t value = 0;
    EXPECT_TRUE(in.readInt16(value));
    EXPECT_FALSE(in.readInt16(value));
    EXPECT_FALSE(in.readInt16(value)) << "a reader that failed stays failed";
}

TEST(SettingsItems, WrittenItemsEndWithCrLf)
{
    QByteArray out;
    SettingsItemWriter w(out);
    w.writeText(QStringLiteral("Vorantix IV"));
    w.writeInt16(-32768);
    w.writeFloat(1.5e-5f);
    // A null QString is written like an empty one, as two quotes on a line of its own, so the item
    // keeps its place in the file.
    w.writeText(QString());
    EXPECT_EQ(out, QByteArray("\"Vorantix IV\"\r\n-32768\r\n1.5E-05\r\n\"\"\r\n"));
}

}  // namespace
}  // namespace vx
