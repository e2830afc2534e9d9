// Sends a file with the link's XMODEM sender to the unit on DEVICE and prints the
// time from the request to the acknowledged end, and from the first block on.
//   vx_link_xmodem_bench DEVICE FILE
// The unit is brought to its stand-by with "?FDL", "y", "y" first (windows that end
// as soon as each phrase is in, so the preface adds no fixed waits).

#include "link/CommLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

class TimingView : public vx::TransferView {
public:
    explicit TimingView(QElapsedTimer& clock) : m_clock(clock) {}
    void setProgressMaximum(int) override { firstBlockAt = m_clock.nsecsElapsed(); }
    qint64 firstBlockAt = -1;

private:
    QElapsedTimer& m_clock;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vx_link_xmodem_bench DEVICE FILE\n");
        return 2;
    }
    QElapsedTimer clock;
    TimingView view(clock);
    int16_t port = 1;
    vx::CommLink link(port, &view);
    link.port().setDeviceOverride(QString::fromLocal8Bit(argv[1]));
    if (!link.OpenCommPort()) {
        std::fprintf(stderr, "%s\n", qPrintable(link.port().lastRefusal().text));
        return 1;
    }
    QByteArray reply;
    const QByteArray prompt = "Do you want to update the filters? <y/n>";
    const QByteArray confirm = "Are you sure you want to update the filters? <y/n>";
    const QByteArray standby = "Standing by to receive transfer...";
    if (!link.SendCommCommand("?FDL", prompt, int16_t(prompt.size()), reply, 3, 20)
        || !link.SendCommCommand("y", confirm, int16_t(confirm.size()), reply, 0, 30)
        || !link.SendCommCommand("y", standby, int16_t(standby.size()), reply, 0, 50)) {
        std::fprintf(stderr, "the unit did not stand by\n");
        return 1;
    }
    const QString file = QString::fromLocal8Bit(argv[2]);
    uint64_t sum = 0;
    clock.start();
    const bool ok = link.SendFileXModem(file, 1, int32_t(QFileInfo(file).size()), sum);
    const qint64 end = clock.nsecsElapsed();
    if (!ok) {
        std::fprintf(stderr, "transfer failed\n");
        return 1;
    }
    std::printf("total %.3f s, from first block %.3f s\n", end / 1e9, (end - view.firstBlockAt) / 1e9);
    return 0;
}
