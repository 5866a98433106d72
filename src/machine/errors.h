// The ways the program stops other than by the player's Esc. They are thrown where the fault
// arises and caught once, in main, so that no polling loop needs to know about them.
#pragma once

#include <stdexcept>
#include <string>

namespace gx {

// The fatal error texts, exactly as the report shows them.
inline constexpr const char* kFileNotFound = "Datei nicht gefunden";
inline constexpr const char* kInputPastEnd = "Eingabe nach Dateiende";
inline constexpr const char* kSubscriptOutOfRange = "Index außerhalb des Bereichs";
inline constexpr const char* kBadFileMode = "Falscher Dateimodus";
inline constexpr const char* kIllegalFunctionCall = "Unzulässiger Funktionsaufruf";

// A fault reading the files or drawing: the report names the text, the file (if any) and the
// routine in which it arose. The program ends with status 1.
class FatalError : public std::runtime_error {
  public:
    FatalError(std::string text, std::string file, std::string routine = {})
        : std::runtime_error(text),
          text_(std::move(text)),
          file_(std::move(file)),
          routine_(std::move(routine)) {}
    const std::string& text() const { return text_; }
    const std::string& file() const { return file_; }
    const std::string& routine() const { return routine_; }
    void setFileIfEmpty(const std::string& f) {
        if (file_.empty()) file_ = f;
    }
    // The system's reason, when there is one beyond the report's text (not on the screen).
    const std::string& reason() const { return reason_; }
    void setReason(std::string r) { reason_ = std::move(r); }

  private:
    std::string text_, file_, routine_, reason_;
};

// The host asks the program to end (window closed, signal, end of a headless script).
struct QuitRequest {
    int status = 0;
};

// The host asks for the program to be started again on the same PC, to be replayed to a point of
// its game (an undo or a redo): the program in play is let go, and a new one runs.
struct RestartRequest {};

// The program stops itself with a message printed at the text position (the mouse gateway used
// before it was built).
struct ProgramStop {
    std::string message;
    int status = 1;
};

}  // namespace gx
