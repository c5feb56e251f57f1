package nl.hollowbrook.annotations;

import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;

/** Initial values (VALUE clauses). */
public final class Val {
   private Val() {}

   @Retention(RetentionPolicy.RUNTIME)
   public @interface Int {
      int value();
   }
}
