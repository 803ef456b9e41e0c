#pragma once

#include "trivialinterface.h"

#include <QObject>

class TrivialPlugin : public QObject, public TrivialInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TRIVIAL_INTERFACE_IID)
    Q_INTERFACES(TrivialInterface)

public:
    int answer(int question) override;
};
