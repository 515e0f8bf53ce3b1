#pragma once

namespace tropolux {

class Form1;

// Lets every ending of the session end the viewer the way its exit button
// does, so that no extracted file, staging folder or extractor outlives it:
// SIGTERM (a logout, a shutdown), SIGHUP (its terminal went) and SIGINT
// (Ctrl+C) reach the window through its event loop, never through work in
// the signal handler; a lost X connection, on which Qt ends the process with
// exit(), runs the same clean-up from exit's handlers. Call once, for the
// one window, before its event loop runs.
void EndWithTheSession(Form1& window);

} // namespace tropolux
