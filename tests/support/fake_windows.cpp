/*
 * Plays the conversion's windows from memory: state set by the test is handed out, and calls are
 * logged as text in one shared list, which the two progress bars also write to through callbacks.
 * Message boxes take their answers from the front of a queue, and what is left there fails the
 * test at destruction. Misuse is reported with ADD_FAILURE and followed by a harmless fallback
 * value, so the code under test runs on to its end.
 */
#include "support/fake_windows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "conversion/abort_requested.h"

namespace tulvex::test {

namespace {

std::string ButtonsName(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok: return "OK";
    case MsgButtons::YesNo: return "Ja/Nein";
    case MsgButtons::YesNoCancel: return "Ja/Nein/Abbrechen";
    }
    return "?";
}

// A Yes/No box does not offer Cancel, so a scripted Cancel for it is refused unless it came from
// expectClosed.
bool ButtonsOffer(MsgButtons buttons, MsgAnswer answer) {
    switch (buttons) {
    case MsgButtons::Ok: return answer == MsgAnswer::Ok;
    case MsgButtons::YesNo: return answer == MsgAnswer::Yes || answer == MsgAnswer::No;
    case MsgButtons::YesNoCancel:
        return answer == MsgAnswer::Yes || answer == MsgAnswer::No || answer == MsgAnswer::Cancel;
    }
    return false;
}

// The first button, the default that Enter would give.
MsgAnswer DefaultAnswer(MsgButtons buttons) { return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Yes; }

}  // namespace

const char* ToString(PumpPoint point) { return point == PumpPoint::AfterLine ? "AfterLine" : "Other"; }

// The callbacks hold `this`, so the object must stay where it was made. m_calls is declared before
// the bars and therefore outlives them.
FakeWindows::FakeWindows()
    : m_fileBar("fileBar", [this](std::string entry) { record(std::move(entry)); }),
      m_overallBar("overallBar", [this](std::string entry) { record(std::move(entry)); }) {
    Module1::SetAbortRequested(false);
}

FakeWindows::~FakeWindows() {
    Module1::SetAbortRequested(false);
    for (const auto& left : m_script)
        ADD_FAILURE() << "scripted message box never shown" << (left.text ? ": \"" + *left.text + "\"" : std::string());
}

void FakeWindows::addEntry(std::string text, bool ticked) { m_entries.push_back({std::move(text), ticked}); }

void FakeWindows::setTicked(int index, bool ticked) {
    if (validIndex(index, "setTicked")) m_entries[static_cast<std::size_t>(index)].ticked = ticked;
}

void FakeWindows::expectMessage(MsgAnswer answer) { m_script.push_back({std::nullopt, answer}); }

void FakeWindows::expectMessage(std::string text, MsgAnswer answer) { m_script.push_back({std::move(text), answer}); }

void FakeWindows::expectClosed(std::string text) { m_script.push_back({std::move(text), MsgAnswer::Cancel, true}); }

void FakeWindows::setPumpHandler(std::function<void(int, PumpPoint)> handler) { m_pumpHandler = std::move(handler); }

// Only one pump is remembered; a second call replaces the first. The initial 0 matches no pump, as
// numbering starts at 1.
void FakeWindows::abortAtPump(int number) { m_abortAtPump = number; }

std::vector<std::string> FakeWindows::callsStartingWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& call : m_calls)
        if (call.starts_with(prefix)) out.push_back(call);
    return out;
}

std::size_t FakeWindows::countCalls(std::string_view prefix) const {
    return static_cast<std::size_t>(
        std::count_if(m_calls.begin(), m_calls.end(), [&](const std::string& c) { return c.starts_with(prefix); }));
}

// Callers touch m_entries only when this returns true; otherwise they change nothing or return
// false or an empty text.
bool FakeWindows::validIndex(int index, const char* what) const {
    if (index >= 0 && static_cast<std::size_t>(index) < m_entries.size()) return true;
    ADD_FAILURE() << what << "(" << index << "): the list has " << m_entries.size() << " entries";
    return false;
}

int FakeWindows::entryCount() { return static_cast<int>(m_entries.size()); }

int FakeWindows::tickedCount() {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.ticked; }));
}

bool FakeWindows::isTicked(int index) {
    return validIndex(index, "isTicked") && m_entries[static_cast<std::size_t>(index)].ticked;
}

std::string FakeWindows::entryText(int index) {
    return validIndex(index, "entryText") ? m_entries[static_cast<std::size_t>(index)].text : std::string();
}

void FakeWindows::setBackupChecked(bool ticked) {
    m_backupChecked = ticked;
    record(ticked ? "setBackupChecked:1" : "setBackupChecked:0");
}

void FakeWindows::setMainEnabled(bool enabled) {
    m_mainEnabled = enabled;
    record(enabled ? "setMainEnabled:1" : "setMainEnabled:0");
}

// The box is logged and stored before the script is consulted, so even an unexpected one shows up
// in calls() and messages().
MsgAnswer FakeWindows::messageBox(const MessageBoxRequest& request) {
    record("messageBox:" + request.text);
    m_messages.push_back(request);
    if (m_script.empty()) {
        ADD_FAILURE() << "unexpected message box (" << ButtonsName(request.buttons) << "): \"" << request.text << "\"";
        return DefaultAnswer(request.buttons);
    }
    const ScriptedAnswer next = m_script.front();
    m_script.pop_front();
    // A wrong text fails the test, but the scripted answer is used up and given all the same, so
    // later answers stay in step with their boxes.
    if (next.text && *next.text != request.text)
        ADD_FAILURE() << "message box shows \"" << request.text << "\"\nexpected \"" << *next.text << "\"";
    // This must come before the button check: expectClosed on a Yes/No box returns Cancel, while
    // expectMessage with Cancel would fail there and return Yes.
    if (next.closed) return next.answer;
    if (!ButtonsOffer(request.buttons, next.answer)) {
        ADD_FAILURE() << "scripted answer " << static_cast<int>(next.answer) << " is not a button of the box ("
                      << ButtonsName(request.buttons) << "): \"" << request.text << "\"";
        return DefaultAnswer(request.buttons);
    }
    return next.answer;
}

// The bar objects live on across loads, so their tags are reset here by hand. A tag given to
// setProgressTag before this call is overwritten, so a test must set it afterwards. The count of
// uses while unloaded is kept.
void FakeWindows::loadProgress() {
    record("loadProgress");
    m_progressLoaded = true;
    m_progressShown = false;
    m_countCaption.clear();
    m_fileCaption.clear();
    m_progressTag = "100";
    m_fileBar.setTag({});
    m_overallBar.setTag({});
}

void FakeWindows::showProgress() {
    record("showProgress");
    touchProgress();
    m_progressShown = true;
}

// The captions stay, so a test can still read the last ones after the window is gone.
void FakeWindows::unloadProgress() {
    record("unloadProgress");
    m_progressLoaded = false;
    m_progressShown = false;
}

// Only counts and never fails by itself; the test judges the number through
// progressUsesWhileUnloaded(). Showing an unloaded window counts too.
void FakeWindows::touchProgress() {
    if (!m_progressLoaded) ++m_usesWhileUnloaded;
}

void FakeWindows::setCountCaption(const std::string& caption) {
    record("setCountCaption:" + caption);
    touchProgress();
    m_countCaption = caption;
}

void FakeWindows::setFileCaption(const std::string& caption) {
    record("setFileCaption:" + caption);
    touchProgress();
    m_fileCaption = caption;
}

// Fetching the bar is what counts as a use, not drawing on it: a reference kept beyond
// unloadProgress is not noticed. Tests use fileBarBox(), which does not count.
PictureBox& FakeWindows::fileBar() {
    touchProgress();
    return m_fileBar;
}

PictureBox& FakeWindows::overallBar() {
    touchProgress();
    return m_overallBar;
}

const std::string& FakeWindows::progressTag() {
    touchProgress();
    return m_progressTag;
}

void FakeWindows::pumpEvents(PumpPoint point) {
    m_pumps.push_back(point);
    record(std::string("pump:") + ToString(point));
    // The pump is already stored, so the first one gets number 1. The number is fixed before the
    // handler runs, because a handler that pumps again would raise the count.
    const int number = pumpCount();
    if (m_pumpHandler) m_pumpHandler(number, point);
    // Checked after the handler, so a handler can still call abortAtPump for the pump it runs in.
    // With abortAtPump(3), the third pump's handler runs before the flag is set here.
    if (number == m_abortAtPump) Module1::SetAbortRequested(true);
}

}  // namespace tulvex::test
