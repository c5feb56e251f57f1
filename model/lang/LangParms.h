// CLangParmActual and CLangParmFormal: the parameter records a language
// model hands to the analysis database.
//
// An actual parameter is one argument a call passes (nine int32: the called
// program's declaration as model and object id, the argument's position in
// the call's list, the passed item as model and object id, the kind 2, the
// constant 0, the calling statement as model and object id). A formal
// parameter is one item a program receives (six int32: the program's
// declaration as model and object id, the position, the item as model and
// object id, the kind 2).
#pragma once

class CLangParmActual
{
public:
    int idModelCalled = -1;
    int idObjCalled = -1;
    int iPosition = -1;
    int idModelItem = -1;
    int idObjItem = -1;
    int iKind = 2;
    int iReserved = 0;
    int idModelStat = -1;
    int idObjStat = -1;

    bool operator==(const CLangParmActual&) const = default;
};

class CLangParmFormal
{
public:
    int idModelProgram = -1;
    int idObjProgram = -1;
    int iPosition = -1;
    int idModelItem = -1;
    int idObjItem = -1;
    int iKind = 2;

    bool operator==(const CLangParmFormal&) const = default;
};
