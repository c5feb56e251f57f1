# The labels of the tests, given by name, so that each stage of the CI run
# chooses its tests by label (scripts/test.sh). A test that no rule names
# has no label and runs in every stage.
#
#   java  most of the test's time goes to the JDK (javac, java) that compiles
#         or runs the produced Java: the sanitizers do not watch it, and the
#         conversion that made the Java runs under them in the conversion
#         tests.
#   cobc  most of the test's time goes to GnuCOBOL (cobc and the programs it
#         makes), for the same reason.
#
# The release stage runs every test; the sanitize stage leaves out java and
# cobc. Each rule is "<label>:<regular expression over the test's name>"
# (gtest names are Suite.Test, parameterised ones Prefix/Suite.Test/N); a
# test gets the label of every rule that matches it, in order, until a rule
# of the label "none" matches it.
set(MIGRIX_TEST_LABEL_RULES
  # The conversion of a program to Java, compiled and run (tests/edition),
  # but for the suites that only convert: the model's depth limits, and the
  # same output on one processor and on many; and for the tests of the other
  # suites that only convert too, or read the SQL texts of Java they are
  # given.
  "none:^CobolJava(Limits|SameOutput)\\."
  "none:^CobolJava(Compile\\.TwoProgramsThatMakeOneClassAreAnErrorNamingBoth|MeaningArithmetic\\.AnUnfinishedReceiverStatementQuotesItsCobolStatement|MeaningCall\\.(ArgumentsArePassedAsTheirPhraseSays|NamesThatAreNotKnownProgramsGoThroughTheRegistry)|MeaningFlow\\.MessagesNameTheSourceFileAndItsLine|MeaningPerform\\.VaryingSetsAndStepsItsFieldsThroughTheirOwnCalls|SqlText\\.(TheTextsOfTheRuntimeCallsAreFoundAsTheRuntimeReceivesThem|ATextIsReadWhenItIsOneStatementWithEveryMarker))$"
  "java:^CobolJava[A-Za-z]*\\."
  # The compile gate on the sample, on generated portfolios, and its guard.
  "java:^CompileGate[A-Za-z]*\\."
  # The produced Java of the Java model through javac (tests/java), the JCL
  # jobs' classes through the compile gate or javac's parse stage
  # (tests/convert_jcl, but for the tests that only convert) and the map
  # set's class through javac's parse stage (tests/convert_bms).
  "java:^(JavaParseCheck|JavaSemantics|JclJavaCrJob)\\."
  "none:^VelderJclJavaCrJob\\.(FtpAndMailCardsGoToCardFilesNamedFromTheStep|ACardFileThatCannotBeWrittenIsAnErrorNamingIt|EveryMemberStartsFromTheSettingsAlone|ParameterListsHoldEachValueOnce|AJobAndAProcedureOfOneNameGetDistinctClasses|AJobsCallAndItsProceduresRegistrationAgree|ASetStatementIsReportedAtItsMembersLine)$"
  "java:^VelderJclJavaCrJob\\."
  "java:^BmsJavaCreate\\.AMapSetGivesOneDisplayFileClassThatParses$"
  # Programs produced from their models, compiled and run by GnuCOBOL.
  "cobc:^CobolRoundTrip\\.(ALineSequentialFileKeepsItsOrganizationAndItsName|ACopyOfAMissingCopybook[A-Za-z]*)$"
)

# migrix_label_tests(<test names...>)
# Gives each test the labels of the rules that match its name. Runs where
# CTest reads the tests (the test folders' TEST_INCLUDE_FILES), after the
# test binaries' discovery has named them.
function(migrix_label_tests)
  foreach(_test IN LISTS ARGN)
    set(_labels "")
    foreach(_rule IN LISTS MIGRIX_TEST_LABEL_RULES)
      string(FIND "${_rule}" ":" _colon)
      string(SUBSTRING "${_rule}" 0 ${_colon} _label)
      math(EXPR _start "${_colon} + 1")
      string(SUBSTRING "${_rule}" ${_start} -1 _pattern)
      if(NOT _test MATCHES "${_pattern}")
        continue()
      elseif(_label STREQUAL "none")
        break()
      endif()
      # (CTest reads this without the policies of the project: no IN_LIST.)
      list(FIND _labels "${_label}" _known)
      if(_known EQUAL -1)
        list(APPEND _labels ${_label})
      endif()
    endforeach()
    if(_labels)
      set_tests_properties("${_test}" PROPERTIES LABELS "${_labels}")
    endif()
  endforeach()
endfunction()

