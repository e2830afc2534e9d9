#pragma once
// The configuration program's version record: the one place its numbers, title,
// company and legal notice are kept. The splash and the About box read them here.

#include <QString>

namespace vx {

inline constexpr char kProgramTitle[] = "Vorantix IV";
inline constexpr char kVersionText[] = "1.3.3";  // major, minor, revision joined by "."

namespace version {

inline constexpr int kMajor = 1;
inline constexpr int kMinor = 3;
inline constexpr int kRevision = 3;

inline constexpr char kCompanyName[] = "Brenmoor";
inline constexpr char kLegalCopyright[] = "Copyright \u00A9 Brenmoor. All rights reserved.";

// "1.3.3": major, minor and revision joined by ".".
inline QString versionText()
{
    return QStringLiteral("%1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}

// "1.03.0003": the file version, minor two digits and revision four.
inline QString fileVersionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(kMajor)
        .arg(kMinor, 2, 10, QLatin1Char('0'))
        .arg(kRevision, 4, 10, QLatin1Char('0'));
}

inline QString title() { return QString::fromUtf8(kProgramTitle); }
inline QString companyName() { return QString::fromUtf8(kCompanyName); }
inline QString legalCopyright() { return QString::fromUtf8(kLegalCopyright); }

}  // namespace version
}  // namespace vx
