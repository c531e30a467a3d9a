// How bakeUI meets signals: a failed write fails as an error instead of ending the program, and
// SIGTERM, SIGINT and SIGHUP end it cleanly: its running programs and their children first,
// then every half-made file it noted, with exit status 0.
#pragma once
#include <functional>
#include <string>
#include <system_error>

// End: the first ending signal ends bakeUI at once, as endCleanly does. Note: the first is
// only noted, for a run that ends itself with a summary; a second one ends it at once.
enum class OnEndingSignal { End, Note };

// Ignores SIGPIPE and SIGXFSZ, and hands the three ending signals to a thread of their own.
// Call before any other thread starts: threads started later inherit the blocked signals.
void installSignalHandling(OnEndingSignal on = OnEndingSignal::End);

// With OnEndingSignal::Note: the first ending signal's number, 0 while none came.
int notedEndingSignal();

// Runs create, unless bakeUI is ending; when it succeeds, path is removed should bakeUI end
// before finishNoted(path) ran. False when create failed or did not run.
bool createNoted(const std::string& path, const std::function<bool()>& create);
// Runs finish, after which path is no longer removed on an end; an end never interrupts it.
bool finishNoted(const std::string& path, const std::function<bool()>& finish);

// What an ending signal does: exits with status; never returns.
[[noreturn]] void endCleanly(int status = 0);
// Where bakeUI cannot go on without a thread the system would not start: one line on standard
// error ("bakeUI: cannot start a thread to <what>: <reason>"), then the same clean end, with
// exit status 1.
[[noreturn]] void endForWantOfThread(const std::string& what, const std::system_error& error);
