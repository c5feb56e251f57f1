package nl.hollowbrook.programstructure.cobol;

/**
 * The base of a converted test module: what a program has, and no main line
 * (flowtest.Run calls the tests by name).
 */
public abstract class Module extends Procedure {
   @Override
   public void run() {}
}
