#include "descriptioncollector.h"

namespace {

const char SectionElement[] = "section";
const char TitleAttribute[] = "title";
const char LibraryAttribute[] = "filename";
const char HelpPageAttribute[] = "ref";

} // namespace

DescriptionCollector::DescriptionCollector()
{
    doc.appendChild(doc.createElement(QStringLiteral("description")));
}

void DescriptionCollector::complete()
{
    completed = true;
}

// Entries arrive without a parent; the host files them under its document element.
void DescriptionCollector::addElement(QDomElement &element)
{
    doc.documentElement().appendChild(element);
    added.append(element);
}

QDomDocument &DescriptionCollector::document()
{
    return doc;
}

QList<DescriptionCollector::Section> DescriptionCollector::sections() const
{
    QList<Section> result;
    for (const QDomElement &element : added) {
        if (element.tagName() != QLatin1String(SectionElement))
            continue;
        Section section;
        section.title = element.attribute(QLatin1String(TitleAttribute)).simplified();
        section.library = element.attribute(QLatin1String(LibraryAttribute)).simplified();
        section.helpPage = element.attribute(QLatin1String(HelpPageAttribute)).trimmed().toLatin1();
        // A section without a title is still a part of the plugin: name it by its library.
        if (section.title.isEmpty())
            section.title = section.library;
        if (!section.title.isEmpty() || !section.helpPage.isEmpty())
            result.append(section);
    }
    return result;
}
