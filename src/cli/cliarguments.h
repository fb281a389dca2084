#pragma once

#include "check/checkrun.h"

#include <QString>
#include <QStringList>

// What the command line of quillox-check asks for.
struct CliArguments
{
    enum class Command { Check, Export, Import, Help, Version };

    Command command = Command::Check;
    CheckRunOptions run;
    bool json = false;
    QString junitFile;
    QString csvFile;
    QString folder; // the application folder; empty: the program's own
    bool quiet = false;

    // Why the line cannot be run, in one line; empty when it can.
    QString error;
};

// Reads the arguments (the program's name first).
CliArguments parseArguments(const QStringList &arguments);

// What --help prints.
QString helpText();
