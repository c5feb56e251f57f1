package org.junit;

import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;

/** A test method. */
@Retention(RetentionPolicy.RUNTIME)
public @interface Test {
}
