package nl.hollowbrook.builtins.generic;

/** Built-in functions: none is needed here. */
public final class Builtins {
   private Builtins() {}
}
