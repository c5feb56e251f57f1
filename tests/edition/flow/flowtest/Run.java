package flowtest;

import java.lang.reflect.Field;
import nl.hollowbrook.annotations.UZoned;
import nl.hollowbrook.annotations.Val;
import nl.hollowbrook.exception.StopRun;
import nl.hollowbrook.field.cobol.FieldInt;
import nl.hollowbrook.programstructure.cobol.Procedure;

/** Runs the converted program named by the first argument. */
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
      } catch (StopRun end) {
         // STOP RUN or GOBACK
      } catch (StackOverflowError overflow) {
         // Calls that never return: one line, not the trace of each.
         System.out.println("stack overflow");
      }
   }
}
