package nl.hollowbrook.programstructure.cobol;

import nl.hollowbrook.exception.StopRun;
import nl.hollowbrook.field.cobol.FieldInt;
import nl.hollowbrook.sql.Statement;

/** The base of a converted program: DISPLAY, the ends of a run and SQL. */
public abstract class Procedure {
   public abstract void run();

   /** One DISPLAY: the operands in order, then the line end. */
   public static class Display {
      private final StringBuilder line = new StringBuilder();

      public Display add(String text) { line.append(text); return this; }
      public Display add(int number) { line.append(number); return this; }
      public Display add(FieldInt field) { line.append(field.toString()); return this; }
      public void exec() { System.out.println(line); }
   }

   protected Display display() { return new Display(); }
   protected void stop() { throw new StopRun(); }
   protected void goBack() { throw new StopRun(); }

   // Every SQL statement fails: WHENEVER SQLERROR takes its jump.
   protected Statement sql(String text) { return new Statement(); }
   protected boolean sqlError() { return true; }
   protected boolean sqlWarning() { return false; }
   protected boolean sqlNotFound() { return false; }
}
