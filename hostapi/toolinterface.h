#pragma once

#include <QString>

class QWidget;

namespace TVRE {

class HelpViewer;
class SettingsReader;
class SettingsWriter;
class ToolHost;

// The host's tool base. The host calls tools by slot position, so the order of the declarations
// below is the contract; the reservedN operations stand in slot N for host operations that
// this tool answers with a fixed value.
class ToolInterface
{
public:
    virtual ~ToolInterface() = default;                                        // 0
    virtual const char *typeName() = 0;                                        // 1
    virtual void reserved2() = 0;
    virtual void reserved3(void *, void *) = 0;
    virtual void reserved4(void *, void *) = 0;
    virtual int reserved5(void *) = 0;
    virtual int reserved6(QString, void *) { return 0; }
    virtual int actionForEvent(quint8 click, quint8 modifiers, quint8 button) = 0; // 7
    virtual void attach(ToolHost *host) = 0;                                   // 8
    virtual bool reserved9() = 0;
    virtual void configure(QWidget *parent, HelpViewer *helpViewer) = 0;       // 10
    virtual void save(SettingsWriter *writer) = 0;                             // 11
    virtual void load(SettingsReader *reader) = 0;                             // 12
    virtual bool reserved13(void *, quint8 *byteResult, qint32 *intResult) = 0;
    virtual bool reserved14(void *, qint32 *intResult) = 0;
    virtual bool reserved15(void *, void *, void *) = 0;
    virtual bool reserved16(void *, void *) = 0;
    virtual void reset() = 0;                                                  // 17
    virtual void reserved18(void *, void *, void *, void *) = 0;
    virtual void reserved19(void *) = 0;
    virtual const char *displayName() = 0;                                     // 20
    virtual int reserved21() = 0;
    virtual int reserved22(QString, void *) = 0;
    virtual void reserved23(void *) = 0;
    virtual int reserved24() = 0;
    virtual bool reserved25(void *) = 0;
    virtual void reserved26(void *) = 0;
    virtual void reserved27() = 0;
    virtual void reserved28(void *) = 0;
    virtual bool reserved29(void *, void *) = 0;
    virtual void reserved30() = 0;
    virtual void reserved31() = 0;
    virtual bool reserved32() = 0;
    virtual void reserved33(void *) = 0;
    virtual void reserved34(void *) = 0;
    virtual void reserved35(void *) = 0;
    virtual void reserved36(void *) = 0;
    virtual void reserved37(void *) = 0;
    virtual void reserved38(void *) = 0;
    virtual int reserved39() = 0;
    virtual bool reserved40() = 0;
    virtual bool reserved41(void *, void *, void *) = 0;
    virtual void reserved42(void *, void *, void *) = 0;
    virtual bool reserved43(void *) = 0;
    virtual int reserved44(void *) = 0;
    virtual QString reserved45(void *) = 0;
    virtual bool reserved46(void *) = 0;
    virtual void reserved47() = 0;
    virtual int reserved48(void *, void *, void *, void *) = 0;
    virtual void reserved49(void *) = 0;
    virtual void reserved50(void *) = 0;
    virtual int storeAction(quint8 click, quint8 modifiers, quint8 button, qint8 action) = 0; // 51
    virtual int queryAction(quint8 click, quint8 modifiers, quint8 button) = 0; // 52
    virtual QString reserved53() = 0;
    virtual QString reserved54() = 0;
    virtual QString reserved55() = 0;
    virtual void reserved56(void *) = 0;
};

} // namespace TVRE
