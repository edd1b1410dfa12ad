// Compiles a script into AVM1 action records: functions become DefineFunction2 blocks that keep their
// parameters and locals in registers, strings go through one ConstantPool, branches through label markers.
#pragma once

#include <string>

#include "SWFActions.h"
#include "ScriptParser.h"

class TScriptCompiler {
  public:
    explicit TScriptCompiler(std::string FileName) : File_(std::move(FileName)) {}
    // Appends the actions of the script to Out (a DoAction's list); throws EScriptError at its first fault.
    void Compile(const std::string& Source, TSWFActionList& Out) const;
    void Compile(const TScriptNode& Program, TSWFActionList& Out) const;

  private:
    std::string File_;
};

// The actions of a script, for a DoAction.
TSWFActionList CompileScript(const std::string& Source, const std::string& FileName);
