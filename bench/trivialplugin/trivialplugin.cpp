#include "trivialplugin.h"

#ifdef TRIVIAL_NEEDS_WIDGETS_AND_XML
#include <QDomDocument>
#include <QIcon>
#include <QWidget>
#endif

int TrivialPlugin::answer(int question)
{
#ifdef TRIVIAL_NEEDS_WIDGETS_AND_XML
    // Never true for the benchmark's question; it only makes the linker keep all three libraries.
    if (question < 0)
        return QDomDocument().isNull() + QIcon().isNull() + QWidget::staticMetaObject.methodCount();
#endif
    return question + 1;
}
