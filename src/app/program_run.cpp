/*
 * Turns off Qt's default of quitting with the last window.
 */
#include "app/program_run.h"

#include <QApplication>

void prepareApplication(QApplication& app) { app.setQuitOnLastWindowClosed(false); }
