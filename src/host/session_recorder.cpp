#include "host/session_recorder.h"

#include "host/key_names.h"

namespace gx {

SessionRecorder::SessionRecorder(LineSink& out) : sink_(out) {
    sink_.write(
        "# A session recorded by gambolix --record; replay it with\n"
        "#   gambolix --headless --script FILE\n"
        "# Each command acts at the poll its wait lines count to.\n"
        "gap 0\n");
}

void SessionRecorder::key(const std::string& text) {
    keys_.push_back(text);
}

void SessionRecorder::endPoll(int pixelX, int pixelY, int buttons) {
    ++polls_;
    const bool moved = pixelX >= 0 && (pixelX != x_ || pixelY != y_);
    if (!moved && buttons == buttons_ && keys_.empty()) return;

    // The headless runner carries out the first command at poll `wait`, and each later one
    // `wait` polls after the one before.
    out_ << "wait " << (polls_ - written_) << '\n';
    written_ = polls_;
    if (moved) {
        x_ = pixelX;
        y_ = pixelY;
        out_ << "move " << 2 * x_ << ' ' << y_ << '\n';
    }
    if (buttons != buttons_) {
        // "down" adds buttons and "up" lets go of all: a button let go while another stays down
        // is all up, then the one still held down again, both within this poll.
        if ((buttons_ & ~buttons) != 0) out_ << "up\n";
        const int added = (buttons_ & ~buttons) != 0 ? buttons : buttons & ~buttons_;
        if (added == 1) out_ << "down left\n";
        if (added == 2) out_ << "down right\n";
        if (added == 3) out_ << "down both\n";
        buttons_ = buttons;
    }
    for (const std::string& k : keys_) {
        if (const auto name = nameForKeyText(k))
            out_ << "key " << *name << '\n';
        else
            out_ << "# a key without a name was left out here\n";
    }
    keys_.clear();
    sink_.write(out_.str());
    out_.str("");
}

void SessionRecorder::finish() {
    if (finished_) return;
    finished_ = true;
    // The runner ends the program at the poll after the last one that returned.
    out_ << "wait " << (polls_ + 1 - written_) << '\n';
    sink_.write(out_.str());
    out_.str("");
}

}  // namespace gx
