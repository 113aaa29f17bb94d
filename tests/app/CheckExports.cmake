# cmake -DEXECUTABLE=<path> -P CheckExports.cmake
# Fails unless the executable's dynamic symbol table defines a sample of
# Grustring's functions and tables, and the two window references.
execute_process(COMMAND nm -D --defined-only -C "${EXECUTABLE}"
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${EXECUTABLE}")
endif()
foreach(name
    "Grustring::DeleteTag(" "Grustring::DelDoubBlank(" "Grustring::ChangeHSym("
    "Grustring::DelEmpStrings(" "Grustring::LargeLtterStr(" "Grustring::DeleteSpam("
    "Grustring::GetHtmllink(" "Grustring::ZoneToState("
    "Grustring::HSym" "Grustring::TSym" "Grustring::Spam" "Grustring::Arbits"
    "Grustring::zone" "Grustring::state" "Grustring::Domain" "Grustring::LetInteger"
    "Grustring::EngLet" "Grustring::RusLet" " Form1" " AboutBox")
  string(FIND "${symbols}" "${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${EXECUTABLE} does not export ${name}")
  endif()
endforeach()
