#pragma once
// How the application object runs the program: it does not quit when its
// last visible window closes (a window owned by the hidden login window may
// be the only one showing, and its closing would end the run unasked); the
// run ends only where the program ends it (platform::EndProgram: the exit
// command and shut-down, the login window's time limit, the attempt limits,
// the forced update).
class QApplication;

void prepareApplication(QApplication& app);
