#pragma once

#include <QString>

// What a partner shown in the partner editor is made of, as texts.
struct PartnerTexts
{
    QString page;
    QString email;
    QString name;
    QString code;
};

// What the partner editor needs of the main window. The main window implements it and
// hands itself to frmlinks::setHost().
class PartnerEditorHost
{
public:
    virtual ~PartnerEditorHost() = default;

    // "&Use": the partner the editor stood on becomes the main window's partner. The
    // main window moves its partner cursor onto row (re-reading the full list first
    // when the row is not in its selection; row is -1 when the editor had no record)
    // and then shows the texts in text3, text4, text5 and Text2 as displayed values,
    // not as typing, so they never overwrite another partner's code.
    virtual void usePartner(qint64 row, const PartnerTexts &texts) = 0;

    // "&Close" after "Edit data&base": the main window re-reads its partner cursor
    // Data1, because partners may have been added, changed or deleted.
    virtual void requeryPartners() = 0;
};
