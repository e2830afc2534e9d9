// The settings-file reader on a whole file: the signature check of Open, then the
// reading that replaces the model only when all of the file was read.
// Properties: a refused file leaves the model exactly as it was; a read file, written
// back, reads again to the same model and the same bytes (the writer never writes what
// the reader cannot read, and the normalisation settles in one pass).

#include "FuzzSupport.h"

#include "config/SettingsFile.h"

#include <memory>

using namespace vx;

namespace {

constexpr qsizetype kSignatureProbeBytes = 4096;  // what Open looks at for the signature

std::unique_ptr<Model> freshModel()
{
    auto model = std::make_unique<Model>();
    ResetAllConfigurations(*model);
    model->settings.iCommPort = 1;
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> first = SettingsFirstItem(bytes.first(std::min(bytes.size(), kSignatureProbeBytes)));
    if (!first || *first != QLatin1String(kSettingsSignature))
        return 0;

    auto model = freshModel();
    const auto before = freshModel();
    if (!ReadSettingsBytes(*model, bytes, true)) {
        VX_FUZZ_REQUIRE(model->table == before->table);
        VX_FUZZ_REQUIRE(model->settings == before->settings);
        return 0;
    }
    const ProgramSettings& s = model->settings;
    VX_FUZZ_REQUIRE(s.iCommPort >= 1 && s.iCommPort <= 9);
    VX_FUZZ_REQUIRE(s.PanelLock >= 0 && s.PanelLock <= 2);
    VX_FUZZ_REQUIRE(s.ModeSwitch >= 0 && s.ModeSwitch <= 7);

    const QByteArray written = SettingsFileBytes(*model);
    VX_FUZZ_REQUIRE(written.count("\r\n") == kSettingsFileLineCount);
    auto again = freshModel();
    VX_FUZZ_REQUIRE(SettingsFirstItem(written) == QLatin1String(kSettingsSignature));
    VX_FUZZ_REQUIRE(ReadSettingsBytes(*again, written, true));
    VX_FUZZ_REQUIRE(again->table == model->table);
    VX_FUZZ_REQUIRE(again->settings == model->settings);
    VX_FUZZ_REQUIRE(SettingsFileBytes(*again) == written);
    return 0;
}
