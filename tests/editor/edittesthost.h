#pragma once

#include "store/cursor.h"
#include "store/openlinkdatabase.h"
#include "ui/fieldbinder.h"
#include "editor/editorhost.h"

#include <QLabel>
#include <QLineEdit>

// A main window in miniature for the partner editor: a real partner cursor with the
// labels and the code box bound to it, doing what the main window does for the editor.
class EditTestHost final : public PartnerEditorHost
{
public:
    explicit EditTestHost(const QString &databasePath)
    {
        binder.bind(&text3, QStringLiteral("page"));
        binder.bind(&text4, QStringLiteral("email"));
        binder.bind(&text5, QStringLiteral("name"));
        binder.bind(&Text2, QStringLiteral("code"));
        data1.setDatabase(databasePath);
        data1.setQuery(QString::fromLatin1(Queries::allLinks));
        data1.reread();
    }

    void usePartner(qint64 row, const PartnerTexts &texts) override
    {
        if (row >= 0 && !data1.contains(row)) {
            data1.setQuery(QString::fromLatin1(Queries::allLinks));
            data1.reread();
        }
        if (row >= 0)
            data1.moveToRow(row);
        text3.setText(texts.page);
        text4.setText(texts.email);
        text5.setText(texts.name);
        Text2.setText(texts.code);
        Text2.setModified(false);
    }

    void requeryPartners() override
    {
        ++requeries;
        data1.reread();
    }

    Cursor data1;
    QLabel text3, text4, text5;
    QLineEdit Text2;
    FieldBinder binder{&data1};
    int requeries = 0;
};
