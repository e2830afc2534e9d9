#pragma once
// The two items Tapscope takes from a settings file ("Last Session.vrx", written by the
// configuration program): the signature and the serial port number. The rest of the
// file is not read.

#include <QIODevice>
#include <QString>

namespace vx::tapscope {

struct SessionPort {
    // Port to try first, 1..9; 0 when the file is not a settings file.
    int port = 1;
    // The first item is not the signature: the operator is told (" is not valid file.").
    bool notValidFile = false;
};

// No file, an unreadable one, too few items or a port item that is not a number: port
// 1, no message. A port outside 1..9 becomes 1.
SessionPort ReadSessionPort(const QString& path);
// The same from a device open for reading (the file's bytes from its start).
SessionPort ReadSessionPort(QIODevice& device);

}  // namespace vx::tapscope
