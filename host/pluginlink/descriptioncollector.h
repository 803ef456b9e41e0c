#pragma once

#include "descriptionsink.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

// The host's description document: plugins add their entries through it.
class DescriptionCollector : public TVRE::DescriptionSink
{
public:
    // One "section" entry as a person reads it: a plugin part, its library and its help page.
    struct Section
    {
        QString title;
        QString library;
        // As the plugin names it, relative to the host's folder; empty when it names none.
        QByteArray helpPage;
    };

    DescriptionCollector();

    void complete() override;
    void addElement(QDomElement &element) override;
    QDomDocument &document() override;

    QList<QDomElement> entries() const { return added; }
    // The "section" entries in the order they came; other elements are not descriptions.
    QList<Section> sections() const;
    bool isComplete() const { return completed; }

private:
    QDomDocument doc;
    QList<QDomElement> added;
    bool completed = false;
};
