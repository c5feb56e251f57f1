package flowtest;

import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import nl.hollowbrook.annotations.UZoned;
import nl.hollowbrook.annotations.Val;
import nl.hollowbrook.exception.StopRun;
import nl.hollowbrook.field.cobol.FieldInt;
import nl.hollowbrook.programstructure.cobol.Procedure;

/**
 * Runs the converted program named by the first argument; a test module's
 * tests are named by the further arguments and run in their order on one
 * instance, as the module's main line performs them.
 */
public final class Run {
   private Run() {}

   public static void main(String[] arguments) throws Exception {
      Procedure program = (Procedure) Class.forName(arguments[0]).getDeclaredConstructor().newInstance();
      for (Field field : program.getClass().getDeclaredFields()) {
         UZoned digits = field.getAnnotation(UZoned.class);
         if (field.getType() != FieldInt.class || digits == null)
            continue;
         Val.Int initial = field.getAnnotation(Val.Int.class);
         field.setAccessible(true);
         field.set(program, new FieldInt(digits.value(), initial == null ? 0 : initial.value()));
      }
      try {
         program.run();
         for (int i = 1; i < arguments.length; ++i)
            runTest(program, arguments[i]);
      } catch (StopRun end) {
         // STOP RUN or GOBACK
      } catch (StackOverflowError overflow) {
         // Calls that never return: one line, not the trace of each.
         System.out.println("stack overflow");
      }
   }

   private static void runTest(Procedure module, String test) throws Exception {
      try {
         module.getClass().getMethod(test).invoke(module);
      } catch (InvocationTargetException thrown) {
         // What the test threw, as the program's run throws it.
         if (thrown.getCause() instanceof RuntimeException)
            throw (RuntimeException) thrown.getCause();
         if (thrown.getCause() instanceof Error)
            throw (Error) thrown.getCause();
         throw thrown;
      }
   }
}
