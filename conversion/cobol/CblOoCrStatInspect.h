// CCblOoCrStatInspect: the conversion rule "stat_inspect".
//
// INSPECT becomes one chain that starts with the function inspect(field)
// and has one call per phrase element in source order:
// INSPECT F TALLYING C FOR ALL SPACES BEFORE 'X' gives
// inspect(f).tallying(c).all(" ").before("X").execTallying();
// REPLACING gives ...replacing().leading(" ").by(ZERO).execReplacing(),
// CONVERTING gives ...converting("abc").to("ABC").execConverting(), and
// TALLYING followed by REPLACING ends its first part with execTallyingAnd().
// SPACE and SPACES are one space wherever they stand (after ALL as well:
// ALL SPACES counts spaces, not empty strings); ZERO, which the refactoring
// made the number 0, is the runtime's constant ZERO; the other figurative
// constants (ALL ZEROS, LOW-VALUES, HIGH-VALUE, QUOTE ...) stay for the
// expression rule, which names the runtime's constants (ZEROS, LOW, HIGH,
// QUOTE). The grammar gives the statement flat (every keyword a node of its
// own), so the rule walks the sequence; a statement with a part it does not
// know is left unconverted.
#pragma once

#include "conversion/cobol/CblOoCrStatChain.h"

class CCblOoCrStatInspect : public CCblOoStatementRule
{
public:
    static constexpr const char* NAME = "stat_inspect";

    CCblOoCrStatInspect() : CCblOoStatementRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatInspect(*this); }
    void Reset() override {}
    bool Convert() override;

private:
    bool CanConvert(int statement) const;
    void ConvertStatement(int statement);
    // TALLYING, REPLACING (after TALLYING: execTallyingAnd() first),
    // CONVERTING or FOR: the calls it starts, the exec call that ends it.
    int StartPhrase(int call, int keyword, bool& bTallying, const char*& pExec, const char*& pPending);
    // The operand after ALL inside its constant: the literal, or the
    // figurative constant without the ALL marker.
    int TakeAllOperand(int constant);
};
