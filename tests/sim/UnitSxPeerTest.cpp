// A peer nobody here wrote: lrzsz's sx sends files to the virtual unit in 128-byte
// checksum XMODEM, and what the unit stores equals the file byte for byte.

#include "tests/support/SimTestSupport.h"
#include "tests/support/VirtualUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vx::test::VirtualUnit;
using namespace vx::test;

namespace {

const QString kSx = QStringLiteral("/usr/bin/sx");

// Runs sx -X on the pty slave (stdin and stdout on the line, as on a serial console).
int runSx(const QString& file, const QString& device, QByteArray* diagnostics)
{
    QProcess sx;
    sx.setProcessChannelMode(QProcess::MergedChannels);
    // After -c, sh takes the next arguments as $0 and $1, here the file and the device, so the
    // paths need no quoting of their own. exec replaces the shell with sx, so the exit status and
    // a kill reach sx itself. Its standard output goes to the line, which leaves only error output
    // to be collected.
    sx.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), QStringLiteral("exec %1 -X -b -q \"$0\" <\"$1\" >\"$1\"").arg(kSx), file, device});
    // After 90 seconds sx is killed and -1 returned, with diagnostics left as it was.
    if (!sx.waitForFinished(90000)) {
        sx.kill();
        sx.waitForFinished(3000);
        return -1;
    }
    *diagnostics = sx.readAll();
    return sx.exitCode();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // The file is closed when f is destroyed on return, so its bytes are written out before sx
    // opens the path.
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(LrzszSx, SendsAFilterImageThatTheUnitStoresByteForByte)
{
    ASSERT_TRUE(QFileInfo::exists(kSx)) << "lrzsz is missing: run scripts/install-deps.sh";
    QTemporaryDir dir;
    const QByteArray image = makeTestImage(); // 229376 bytes, a multiple of 128: sx adds no padding
    const QString file = writeFile(dir, QStringLiteral("Filter.bin"), image);

    VirtualUnit unit;
    ASSERT_TRUE(unit.start());
    {
        // The test holds the dialogue up to the standby text itself. This Line lives only inside
        // the block: if it were still reading while sx runs, the two would take bytes from each
        // other.
        Line line(unit.devicePath());
        line.write("?FDL");
        ASSERT_TRUE(line.readPhrase("Do you want to update the filters? <y/n>", 2000).contains("<y/n>"));
        line.write("y");
        ASSERT_EQ(line.readCount(50, 3000), QByteArray("Are you sure you want to update the filters? <y/n>"));
        line.write("y");
        ASSERT_TRUE(line.readPhrase("Standing by to receive transfer...", 5000).contains("Standing by"));
        line.discardInput(); // sx waits for the unit's next NAK
    }
    QByteArray diagnostics;
    EXPECT_EQ(runSx(file, unit.devicePath(), &diagnostics), 0) << diagnostics.constData();

    // The port is opened again only after sx has ended, and the whole report must still be
    // readable then.
    Line line(unit.devicePath());
    const QByteArray report = line.readPhrase("\r\n", 3000);
    EXPECT_EQ(report, "The filter CheckSum is: 0x" + QByteArray::number(byteSum(image), 16).toUpper().rightJustified(8, '0')
                  + "\r\n");
    EXPECT_EQ(unit.storedFilterImage(), image);
}

TEST(LrzszSx, SendsTheFirmwareImageThatTheUnitInstalls)
{
    ASSERT_TRUE(QFileInfo::exists(kSx)) << "lrzsz is missing: run scripts/install-deps.sh";
    QFile fwr(QStringLiteral(VX_SOURCE_DIR "/data/vorantix.fwr"));
    ASSERT_TRUE(fwr.open(QIODevice::ReadOnly));
    const QByteArray firmwareFile = fwr.readAll();
    QTemporaryDir dir;
    // The first 19 characters, version and checksum text, are not part of the transfer. Sending
    // them would shift the image and change its sum.
    const QString file = writeFile(dir, QStringLiteral("image.bin"), firmwareFile.mid(19));

    VirtualUnit unit({QStringLiteral("--firmware-version"), QStringLiteral("00.00")});
    ASSERT_TRUE(unit.start());
    {
        Line line(unit.devicePath());
        line.write("?FWU");
        // The three reads take the banner, the confirmation and the standby text by their lengths
        // of 125, 51 and 166 characters. An assertion stops the test before sx runs if one of them
        // is incomplete.
        ASSERT_EQ(line.readCount(125, 2000).size(), 125);
        line.write("y");
        ASSERT_EQ(line.readCount(51, 3000).size(), 51);
        line.write("y");
        ASSERT_EQ(line.readCount(166, 3000).size(), 166);
        line.discardInput();
    }
    QByteArray diagnostics;
    EXPECT_EQ(runSx(file, unit.devicePath(), &diagnostics), 0) << diagnostics.constData();
    Line line(unit.devicePath());
    EXPECT_TRUE(line.readPhrase("\r\n", 3000).contains("The firmware CheckSum is: " + firmwareFile.mid(9, 10)));
    // Both the stored bytes and the version are checked, since a matching report alone would not
    // show that the image was installed.
    EXPECT_EQ(unit.storedFirmware(), firmwareFile.mid(19));
    EXPECT_EQ(unit.unitState().value(QStringLiteral("firmwareVersion")).toString(), QString::fromLatin1(firmwareFile.left(9)));
}
