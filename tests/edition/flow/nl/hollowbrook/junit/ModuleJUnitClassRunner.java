package nl.hollowbrook.junit;

/** The test runner of the test modules: flowtest.Run stands in for it. */
public final class ModuleJUnitClassRunner {
   private ModuleJUnitClassRunner() {}
}
