#pragma once

#include <QString>

#include <functional>

class Cursor;
struct RunState;

// The query texts of the program, written as the database has always been asked.
namespace Queries {
inline constexpr const char *allLinks = "Select * from [links]";
inline constexpr const char *allMail = "Select * from mail";
inline constexpr const char *allMailBracketed = "Select * from [mail]";
inline constexpr const char *pendingLinks = "Select * from links  where [done]='P'";
inline constexpr const char *notifiedLinks = "Select * from links  where [done]='CM'";
}

// Binds the main window's cursors at startup and loads the first template into the run
// state. A step that fails is skipped and the next one runs; the two editor steps
// create the editors hidden (their load steps run then).
struct LinkDatabaseSteps
{
    Cursor *data1 = nullptr;
    Cursor *data2 = nullptr;
    std::function<void()> loadPartnerEditor;
    std::function<void()> loadTemplateEditor;
};

void OpenLinkDatabase(const LinkDatabaseSteps &steps);

// Binds data2 to the template table of the database at path and loads its first row
// into the run's mailHeader and mailFooter; with no row they keep their values.
void loadMailTemplate(Cursor &data2, const QString &path, RunState &run);
