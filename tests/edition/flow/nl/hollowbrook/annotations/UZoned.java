package nl.hollowbrook.annotations;

import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;

/** An unsigned numeric DISPLAY item of that many digits. */
@Retention(RetentionPolicy.RUNTIME)
public @interface UZoned {
   int value();
}
