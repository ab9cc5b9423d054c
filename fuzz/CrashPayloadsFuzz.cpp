// The crash payloads: a crash record the next launch reads, and a report file
// of the crash store. The same bytes are read both ways.
#include "FuzzCheck.h"
#include "modes/CrashDiagnostics.h"
#include "platform/CrashSignalReports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    const std::string_view text = fuzz::text(data, size);

    // Whatever a readable record holds, the payload it becomes is one the
    // store accepts; otherwise the crash would be read and then lost.
    if (std::optional<CrashSignalReport> report = CrashSignalReports::readRecord(text)) {
        const std::string payload = report->payloadJson();
        fuzz::require(CrashDiagnostics::validatedDiagnosticPayload(payload).has_value(),
                      "a readable crash record gave a payload the store refuses");
    }

    // A stored report is kept in its canonical form, under the digest of that
    // form; reading the canonical form again must give the same text, or the
    // store would see its own file as changed.
    if (std::optional<std::string> canonical = CrashDiagnostics::validatedDiagnosticPayload(text)) {
        fuzz::require(CrashDiagnostics::validatedDiagnosticPayload(*canonical) == canonical,
                      "a canonical report read back differently");
        (void)CrashDiagnostics::diagnosticFileName(*canonical);
    }
    return 0;
}
