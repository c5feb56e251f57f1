package nl.hollowbrook.annotations;

/** The prototype interface of a program. */
public @interface Prototype {
   Class<?> value();
}
