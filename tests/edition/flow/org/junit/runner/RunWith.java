package org.junit.runner;

/** The runner of a test class. */
public @interface RunWith {
   Class<?> value();
}
