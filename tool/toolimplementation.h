/*
 * Supplies fixed answers for the slots a tool has no use for, so that a derived class such as
 * MouseActionTool overrides only the calls it handles. Most bodies do nothing or return false,
 * zero or an empty string; a few return other values that a host can tell apart from those.
 * Overrides keep the slot positions set by ToolInterface, whatever their order here, while a newly
 * declared virtual takes a new slot after them.
 */
#pragma once

#include "toolinterface.h"

namespace TVRE {

// The host's common tool base: every slot that a tool does not implement answers with the
// host's fixed value. Slot 57 is the one slot added to ToolInterface's 57.
class ToolImplementation : public ToolInterface
{
public:
    void reserved2() override {}
    void reserved3(void *, void *) override {}
    void reserved4(void *, void *) override {}
    int reserved5(void *) override { return 0; }
    // The one bool slot here that answers true, so it can't be folded in with the false ones.
    bool reserved9() override { return true; }
    // Returns false, with zero written through each result pointer that isn't null.
    bool reserved13(void *, quint8 *byteResult, qint32 *intResult) override;
    bool reserved14(void *, qint32 *intResult) override;
    bool reserved15(void *, void *, void *) override { return false; }
    bool reserved16(void *, void *) override { return false; }
    void reserved18(void *, void *, void *, void *) override {}
    void reserved19(void *) override {}
    // Unlike the other int slots, which answer 0 or -1, this one returns a positive number.
    int reserved21() override { return 30; }
    // The QString is taken by value as part of the signature; a const reference would no longer
    // override the base slot.
    int reserved22(QString, void *) override { return 0; }
    void reserved23(void *) override {}
    int reserved24() override { return 0; }
    bool reserved25(void *) override { return false; }
    void reserved26(void *) override {}
    void reserved27() override {}
    void reserved28(void *) override {}
    bool reserved29(void *, void *) override { return false; }
    void reserved30() override {}
    void reserved31() override {}
    bool reserved32() override { return false; }
    void reserved33(void *) override {}
    void reserved34(void *) override {}
    void reserved35(void *) override {}
    void reserved36(void *) override {}
    void reserved37(void *) override {}
    void reserved38(void *) override {}
    int reserved39() override { return 0; }
    bool reserved40() override { return false; }
    bool reserved41(void *, void *, void *) override { return false; }
    void reserved42(void *, void *, void *) override {}
    bool reserved43(void *) override { return false; }
    // Answers -1, not 0, so a caller can tell this result from a zero index or count.
    int reserved44(void *) override { return -1; }
    QString reserved45(void *) override { return QString(); }
    bool reserved46(void *) override { return false; }
    void reserved47() override {}
    int reserved48(void *, void *, void *, void *) override { return 0; }
    void reserved49(void *) override {}
    void reserved50(void *) override {}
    QString reserved53() override { return QString(); }
    QString reserved54() override { return QString(); }
    QString reserved55() override { return QString(); }
    void reserved56(void *) override {}
    // Has no override because it opens a new slot: the base fills 0 to 56, so this is number 57.
    // Another virtual declared above it would push it out of that place.
    virtual void reserved57(void *) {}
};

} // namespace TVRE
