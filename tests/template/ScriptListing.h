// A compact text form of compiled actions, so tests compare whole programs at a glance:
//   "Pool[x] Push[c0 1] DefineLocal"; branches name their labels ("If L1"), markers read "L1:".
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "SWFActions.h"

// Gives the name for an action code. A code not in the table prints as "Action" followed by its
// decimal value, so a listing still shows unlisted actions.
inline std::string ActionName(uint8_t Code) {
    static const std::map<uint8_t, const char*> Names = {
        {0x04, "NextFrame"},     {0x05, "PrevFrame"},   {0x06, "Play"},        {0x07, "Stop"},
        {0x0B, "Subtract"},      {0x0C, "Multiply"},    {0x0D, "Divide"},      {0x12, "Not"},
        {0x17, "Pop"},           {0x1C, "GetVariable"}, {0x1D, "SetVariable"}, {0x26, "Trace"},
        {0x34, "GetTime"},       {0x3A, "Delete"},      {0x3B, "Delete2"},     {0x3C, "DefineLocal"},
        {0x3D, "CallFunction"},  {0x3E, "Return"},      {0x3F, "Modulo"},      {0x40, "NewObject"},
        {0x41, "DefineLocal2"},  {0x42, "InitArray"},   {0x43, "InitObject"},  {0x44, "TypeOf"},
        {0x47, "Add2"},          {0x48, "Less2"},       {0x49, "Equals2"},     {0x4A, "ToNumber"},
        {0x4C, "PushDuplicate"}, {0x4E, "GetMember"},   {0x4F, "SetMember"},   {0x50, "Increment"},
        {0x51, "Decrement"},     {0x52, "CallMethod"},  {0x53, "NewMethod"},   {0x54, "InstanceOf"},
        {0x55, "Enumerate2"},    {0x60, "BitAnd"},      {0x61, "BitOr"},       {0x62, "BitXor"},
        {0x63, "BitLShift"},     {0x64, "BitRShift"},   {0x65, "BitURShift"},  {0x66, "StrictEquals"},
        {0x67, "Greater"},       {0x9F, "GotoFrame2"}};
    auto It = Names.find(Code);
    return It != Names.end() ? It->second : "Action" + std::to_string(Code);
}

// Renders one push value by its ValueType: strings quoted, registers as "r" with the number,
// doubles with a trailing "d", integers bare. Types 8 and 9 both print "c" with the index, so
// short and wide constant references look the same in a listing. Any other type prints "?".
// std::get throws if Value holds a different alternative than the type implies.
inline std::string PushValueText(const TPushValueInfo& V) {
    std::ostringstream S;
    switch (V.ValueType) {
        case 0:
            S << '"' << std::get<std::string>(V.Value) << '"';
            break;
        case 2:
            S << "null";
            break;
        case 3:
            S << "undef";
            break;
        case 4:
            S << 'r' << std::get<int64_t>(V.Value);
            break;
        case 5:
            S << (std::get<bool>(V.Value) ? "true" : "false");
            break;
        case 6:
            S << std::get<double>(V.Value) << 'd';
            break;
        case 7:
            S << std::get<int64_t>(V.Value);
            break;
        case 8:
        case 9:
            S << 'c' << std::get<int64_t>(V.Value);
            break;
        default:
            S << '?';
    }
    return S.str();
}

// Works in two passes: the first numbers the markers in list order, so labels read L0, L1, and so
// on whatever their IDs are; the second writes each action. With a duplicate ID, emplace keeps the
// first number. A branch to a marker not in the list makes at() throw std::out_of_range.
inline std::string Listing(const TSWFActionList& List) {
    std::map<uint32_t, int> Labels;  // marker ID -> label number, in list order
    for (const auto& A : List)
        if (auto* M = dynamic_cast<TSWFOffsetMarker*>(A.get()))
            Labels.emplace(M->ID, static_cast<int>(Labels.size()));
    auto Label = [&](const TSWFMarkerRef& R) { return "L" + std::to_string(Labels.at(R.MarkerID)); };
    std::ostringstream S;
    for (const auto& A : List) {
        // tellp is 0 only before anything is written, so a space goes before every entry except
        // the first.
        if (S.tellp() > 0) S << ' ';
        if (auto* M = dynamic_cast<TSWFOffsetMarker*>(A.get())) {
            S << "L" << Labels.at(M->ID) << ':';
        } else if (auto* P = dynamic_cast<TSWFActionConstantPool*>(A.get())) {
            S << "Pool[";
            for (size_t i = 0; i < P->ConstantPool.size(); ++i) S << (i ? " " : "") << P->ConstantPool[i];
            S << ']';
        } else if (auto* Push = dynamic_cast<TSWFActionPush*>(A.get())) {
            S << "Push[";
            for (size_t i = 0; i < Push->Values.size(); ++i)
                S << (i ? " " : "") << PushValueText(Push->Values[i]);
            S << ']';
        } else if (auto* J = dynamic_cast<TSWFActionJump*>(A.get())) {
            S << "Jump " << Label(J->Target);
        } else if (auto* I = dynamic_cast<TSWFActionIf*>(A.get())) {
            S << "If " << Label(I->Target);
        } else if (auto* R = dynamic_cast<TSWFActionStoreRegister*>(A.get())) {
            S << "Store r" << int(R->RegisterNumber);
        } else if (auto* F = dynamic_cast<TSWFActionDefineFunction2*>(A.get())) {
            // An unnamed function prints as "Function (" with no name.
            S << "Function " << F->FunctionName << '(';
            for (size_t i = 0; i < F->Parameters.size(); ++i)
                S << (i ? " " : "") << F->Parameters[i].ParamName << ":r" << int(F->Parameters[i].Register);
            S << ") regs=" << int(F->RegisterCount);
            const std::pair<bool, const char*> Flags[] = {{F->PreloadThisFlag, "this"},
                                                          {F->PreloadArgumentsFlag, "arguments"},
                                                          {F->PreloadRootFlag, "_root"},
                                                          {F->PreloadParentFlag, "_parent"},
                                                          {F->PreloadGlobalFlag, "_global"}};
            for (const auto& [Set, Name] : Flags)
                if (Set) S << " +" << Name;
            // Prints once when any one of the three suppress flags is clear; it does not say which
            // one.
            if (!F->SuppressThisFlag || !F->SuppressArgumentsFlag || !F->SuppressSuperFlag) S << " !suppress";
            // Target marks the end of the body, so "end L0" matches the "L0:" that follows the
            // body's actions.
            S << " end " << Label(F->Target);
        } else {
            // Every other action prints only its name, because its operands, if any, are not
            // shown.
            S << ActionName(A->ActionCode);
        }
    }
    return S.str();
}
