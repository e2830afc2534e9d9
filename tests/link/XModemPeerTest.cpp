// Our XMODEM sender against a receiver no one here wrote: lrzsz's rx in checksum
// mode, behind socat on pipes (rx flushes its terminal as it exits and could
// swallow its own last ACK on a bare pseudo-terminal).

#include "tests/support/LinkTestSupport.h"
#include "link/CommLink.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

struct PeerCase {
    const char* name;
    int bytes;
    int blocks;
};

class XModemToLrzsz : public ::testing::TestWithParam<PeerCase> {};

TEST_P(XModemToLrzsz, ReceiverFileEqualsTheDataSent)
{
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(VX_SOCAT)) && QFileInfo::exists(QStringLiteral(VX_RX)))
        << "socat or lrzsz is missing: run scripts/install-deps.sh";
    QTemporaryDir dir;
    const QString tty = dir.filePath("tty");
    const QString received = dir.filePath("received.bin");
    const QString sent = dir.filePath("sent.bin");
    QByteArray data;
    for (int i = 0; i < GetParam().bytes; ++i)
        data.append(char((i * 7 + i / 256) & 0xFF));
    ASSERT_TRUE(test::writeFile(sent, data));

    QProcess peer;
    peer.setWorkingDirectory(dir.path());  // rx refuses absolute paths when run as root
    peer.start(QStringLiteral(VX_SOCAT),
               {QStringLiteral("pty,raw,echo=0,link=%1").arg(tty),
                QStringLiteral("EXEC:%1 -X -b received.bin,pipes").arg(QStringLiteral(VX_RX))});
    ASSERT_TRUE(peer.waitForStarted(5000));
    // socat makes the link once the pty is there: wait for it (or for socat to give up).
    QDeadlineTimer deadline(5000);
    while (!QFileInfo::exists(tty) && peer.state() == QProcess::Running && !deadline.hasExpired())
        peer.waitForFinished(20);
    ASSERT_TRUE(QFileInfo::exists(tty)) << peer.readAllStandardError().toStdString();

    int16_t iCommPort = 1;
    CommLink link(iCommPort);
    link.port().setDeviceOverride(tty);
    ASSERT_TRUE(link.OpenCommPort());
    uint64_t sum = 0;
    EXPECT_TRUE(link.SendFileXModem(sent, 1, data.size(), sum));
    link.CloseCommPort();
    ASSERT_TRUE(peer.waitForFinished(10000));
    EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();

    // rx keeps whole blocks: the data, then the zeros that filled the last block.
    const QByteArray expected = (data + QByteArray(GetParam().blocks * 128, '\0')).left(GetParam().blocks * 128);
    EXPECT_EQ(test::readFile(received), expected);
    uint64_t expectedSum = 0;
    for (char b : expected)
        expectedSum += uint8_t(b);
    EXPECT_EQ(sum, expectedSum);
}

INSTANTIATE_TEST_SUITE_P(Files, XModemToLrzsz,
                         ::testing::Values(PeerCase{"WholeBlocksPastTheBlockNumberWrap", 128 * 300, 300},
                                           PeerCase{"ShortLastBlockFilledWithZeros", 1000, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
