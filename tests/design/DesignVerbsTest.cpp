// vorantix-cli image, coefs and response, run as the real program on real files:
// what they print and write must be what the programming run would compute.

#include "tests/support/DesignTestSupport.h"

#include "tests/support/CliRunner.h"
#include "tests/support/ScriptedOperator.h"
#include "config/SettingsFile.h"
#include "design/CoefGen.h"
#include "design/CoefficientImage.h"


#include <array>
#include <memory>

namespace vx {
namespace {

using test::CliRun;
using test::ScriptedOperator;
using test::runCli;

// Tests change configuration 3 of the in-memory model and then call save(). The program sees only
// what was saved, and the same model table later supplies the expected values, so an edit made
// after save() would make the two sides disagree.
class DesignVerbs : public test::SavedSessionTest {
protected:
    void SetUp() override
    {
        // Configuration A: Mono Series, lowpass 2600 taps then a comb on the rest.
        model->table.at(3, 1).StageMode = 1;
        model->table.at(3, 1).FilterType = kLowpass;
        // The pool holds 3600 taps, so stage 1 leaves 1000 for stage 2.
        model->table.at(3, 1).StageTaps = 2600;
        // The call names only the configuration and stage, so the type is read from the record and
        // FilterType has to be set first.
        ApplyTypeDefaults(model->table, 3, 1);
        model->table.at(3, 2).StageMode = 1;
        model->table.at(3, 2).FilterType = kNotch;
        NormaliseAll(model->table);
        ApplyTypeDefaults(model->table, 3, 2);
        // Runs again because stage 2 received its defaults after the previous pass, and the saved
        // session should hold normalised values.
        NormaliseAll(model->table);
    }
};

TEST_F(DesignVerbs, ImageWritesTheBytesTheProgrammingRunBuilds)
{
    const QString in = save(QStringLiteral("in.vrx"));
    const QString out = scratch.file(QStringLiteral("out.bin"));
    const CliRun r = runCli({QStringLiteral("image"), in, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    int16_t errorType = -1;
    const QString expected = scratch.file(QStringLiteral("expected.bin"));
    // Built in this process straight from the model, while the program starts from in.vrx. Equal
    // bytes therefore also show that saving and loading lost nothing the image depends on.
    ASSERT_TRUE(CreateBinaryFilterFile(model->table, errorType, {}, expected));
    const QByteArray written = test::readFile(out);
    // Checked separately because two empty arrays would pass the comparison below.
    EXPECT_EQ(written.size(), kImageSize);
    EXPECT_EQ(written, test::readFile(expected));
}

TEST_F(DesignVerbs, CoefsPrintsEveryTapOfTheStageWithNineSignificantDigits)
{
    const QString in = save(QStringLiteral("in.vrx"));
    const CliRun r = runCli({QStringLiteral("coefs"), in, QStringLiteral("3"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Sized for the whole pool; only the first StageTaps entries are compared.
    std::array<float, kTapPool> coefs{};
    ASSERT_TRUE(GenerateStageCoefficients(model->table, 3, 1, coefs));
    // Without trimmed() the final newline would yield an extra empty element and the line count
    // would be one too high.
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    // Fatal, because the loop below indexes by line number and a wrong count would pair the wrong
    // taps.
    ASSERT_EQ(lines.size(), model->table.at(3, 1).StageTaps);
    for (int i = 0; i < lines.size(); ++i) {
        bool ok = false;
        const float printed = lines[i].trimmed().toFloat(&ok);
        ASSERT_TRUE(ok) << "line " << i << ": " << lines[i].toStdString();
        // Nine significant digits restore a float exactly.
        ASSERT_EQ(printed, coefs[i]) << "tap " << i;
    }
}

TEST_F(DesignVerbs, ResponseShowsTheDesignedLowpassAndNotch)
{
    const QString in = save(QStringLiteral("in.vrx"));
    // The output has one line per hertz from 0 to 6000, so the line index is the frequency, and
    // field 0 is checked to confirm it. value() gives an empty item when output is short, which
    // fails an expectation instead of indexing past the end. The checks are EXPECT because ASSERT
    // cannot be used in a lambda that returns a value.
    auto responseAt = [](const QByteArray& out, int hz) {
        const QList<QByteArray> lines = out.trimmed().split('\n');
        EXPECT_EQ(lines.size(), 6001);
        const QList<QByteArray> fields = lines.value(hz).simplified().split(' ');
        EXPECT_EQ(fields.value(0).toInt(), hz);
        return fields.value(1).toDouble();
    };

    const CliRun lowpass = runCli({QStringLiteral("response"), in, QStringLiteral("3"), QStringLiteral("1")});
    ASSERT_EQ(lowpass.exitCode, 0) << lowpass.err.toStdString();
    EXPECT_NEAR(responseAt(lowpass.out, 1000), 0.0, 0.1);
    // Half amplitude is 20*log10(0.5) = -6.02 dB, so this pins the cutoff, with the passband
    // probed below it and the stopband above.
    EXPECT_NEAR(responseAt(lowpass.out, 2500), -6.0, 0.5);
    EXPECT_LT(responseAt(lowpass.out, 3500), -55.0);

    const CliRun notch = runCli({QStringLiteral("response"), in, QStringLiteral("3"), QStringLiteral("2")});
    ASSERT_EQ(notch.exitCode, 0) << notch.err.toStdString();
    EXPECT_LT(responseAt(notch.out, 400), -40.0);
    EXPECT_NEAR(responseAt(notch.out, 2000), 0.0, 0.5);
}

TEST_F(DesignVerbs, AStageThatCannotBeDesignedIsNamedAndLeavesOutUntouched)
{
    // A 20-band stage whose band file (found first in the current directory) is damaged.
    StageRecord& eq = model->table.at(3, 2);
    eq.FilterType = kGraphicEq;
    // Repeated because the defaults SetUp applied to this stage belonged to the notch.
    ApplyTypeDefaults(model->table, 3, 2);
    ASSERT_TRUE(test::writeFile(scratch.file(QStringLiteral("20Band")), QByteArray("Band without a colon\n1,2,3\n")));
    const QString in = save(QStringLiteral("in.vrx"));
    const QString out = scratch.file(QStringLiteral("out.bin"));
    // Known content in the target lets the last check tell an untouched file from one that was
    // truncated or rewritten.
    ASSERT_TRUE(test::writeFile(out, QByteArray("earlier image")));

    const CliRun r = runCli({QStringLiteral("image"), in, out});
    EXPECT_NE(r.exitCode, 0);
    // The whole message is compared, so the configuration, the stage and the path in native
    // separators all have to match.
    EXPECT_EQ(r.err, QStringLiteral("vorantix-cli: configuration 3 stage 2 cannot be built (its design failed or a "
                                    "setting is out of range); %1 not written\n")
                         .arg(QDir::toNativeSeparators(out)));
    EXPECT_EQ(test::readFile(out), QByteArray("earlier image"));
}

// The words IN, FOREIGN and OUT in args are placeholders: cases are built when the tests are
// registered, before a scratch directory exists to give real paths.
struct BadArguments {
    const char* name;
    QStringList args;  // "IN" stands for a good settings file
};

// Uses WithParamInterface because DesignVerbs already derives from ::testing::Test; TestWithParam
// would bring in a second Test base.
class DesignVerbsRefuse : public DesignVerbs, public ::testing::WithParamInterface<BadArguments> {};

TEST_P(DesignVerbsRefuse, WithAReasonAndANonZeroStatus)
{
    const QString in = save(QStringLiteral("in.vrx"));
    const QString foreign = scratch.file(QStringLiteral("foreign.vrx"));
    ASSERT_TRUE(test::writeFile(foreign, QByteArray("\"Something else\"\r\n1\r\n")));
    QStringList args = GetParam().args;
    // Iterates by reference so that placeholders are replaced in place; other arguments, such as
    // stage numbers, pass through unchanged.
    for (QString& a : args) {
        if (a == QLatin1String("IN"))
            a = in;
        else if (a == QLatin1String("FOREIGN"))
            a = foreign;
        else if (a == QLatin1String("OUT"))
            a = scratch.file(QStringLiteral("out.bin"));
    }
    const CliRun r = runCli(args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    // The test itself never creates out.bin, so its presence would mean that a refused image run
    // had written something.
    EXPECT_FALSE(QFile::exists(scratch.file(QStringLiteral("out.bin"))));
}

// Each name becomes part of the test name, so it must be unique and hold only letters, digits or
// underscores. Configuration 0 stage 1 is a valid address, but an adaptive stage has no designed
// taps to print.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignVerbsRefuse,
    ::testing::Values(
        BadArguments{"ForeignFile", {QStringLiteral("image"), QStringLiteral("FOREIGN"), QStringLiteral("OUT")}},
        BadArguments{"MissingFile", {QStringLiteral("image"), QStringLiteral("/nonexistent/x.vrx"), QStringLiteral("OUT")}},
        BadArguments{"ConfigurationOutOfRange", {QStringLiteral("coefs"), QStringLiteral("IN"), QStringLiteral("7"), QStringLiteral("1")}},
        BadArguments{"StageOutOfRange", {QStringLiteral("response"), QStringLiteral("IN"), QStringLiteral("3"), QStringLiteral("3")}},
        BadArguments{"AdaptiveStageHasNoDesign", {QStringLiteral("coefs"), QStringLiteral("IN"), QStringLiteral("0"), QStringLiteral("1")}},
        BadArguments{"MissingArgument", {QStringLiteral("image"), QStringLiteral("IN")}}),
    [](const ::testing::TestParamInfo<BadArguments>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
